// SPDX-License-Identifier: MIT
#pragma once
// One side of a response fit: the polynomial that, with the model's clamps applied, comes
// closest to the measured responses of the rows on one side of the discontinuity. Before d
// the polynomial may only delay (it is kept >= 0 on [0, d]), after d only advance (<= 0 on
// (d, 1]); the model then holds every response within phi - 1 <= delta <= phi, and a row where
// the polynomial passes those bounds is answered by the bound, not by the polynomial.
#include <array>
#include <cstddef>
#include <span>
#include <vector>

namespace chorvox {

enum class Side { kBefore, kAfter };

// The rows of one side, sorted by phase; delta = cycle - 1; weights > 0 (1 for plain least
// squares, smaller for rows a robust fit trusts less).
struct SideRows {
  std::span<const double> phase, delta, weight;
  size_t size() const { return phase.size(); }
};

struct SideSolution {
  bool ok = false;
  int order = 0;                         // 1..3; 0: the side holds no polynomial
  std::array<double, 4> coefficients{};  // c0..c3 (zeros above the order)
  double sse = 0;                        // weighted squared error of the stored response
  // The inverse of R, where Q R is the weighted design of the rows the polynomial is fitted
  // to (the rows it answers itself); leverages follow from it. Row-major, order + 1 square.
  std::array<double, 16> rInverse{};
  // Of an exact fit: per row of the side, whether the polynomial was fitted to it (the rows
  // it answers itself) rather than left to a bound.
  std::vector<char> design;
};

// The stored response of a side at phi: the polynomial held to its sign, then to the bounds.
double StoredSideResponse(const std::array<double, 4>& c, Side side, double phi);

// The triangular factor R of weighted rows sqrt(w) (1, phi, phi^2, phi^3, delta) (Q R = the
// rows), kept one row at a time by plane rotations; the least squares of every order lies in
// its leading part.
class RowFactor {
 public:
  void Add(double phi, double delta, double weight);
  // Takes a row out again; false (and the factor unusable) when what is left is singular.
  bool Remove(double phi, double delta, double weight);
  double At(int row, int column) const { return r_[row][column]; }

 private:
  double r_[5][5] = {};
};
RowFactor FactorOf(const SideRows& rows);

// The polynomial of `order` (1..3) for rows on `side` of d: least squares of the stored
// response, the rows outside the bounds left to the bounds as long as that lowers the error,
// and, when the plain fit breaks the polynomial's sign at a phase the model evaluates it at
// (or at a row's phase), the sign imposed over the whole side. `all` is the factor of every
// row; the rows the bounds answer are taken out of it, or, when `exact`, the rows left are
// factored anew. Not ok when the rows do not fix a polynomial of that order or the
// constrained solve fails.
SideSolution FitSide(const SideRows& rows, Side side, double d, int order, const RowFactor& all,
                     bool exact);

// The side without a polynomial (coefficients 0): its stored response is 0 within the bounds.
SideSolution EmptySide(const SideRows& rows, Side side);

// x' (X'WX)^-1 x at phi, X the weighted design the solution was fitted to (0 for a side
// without a polynomial): times a row's weight, the leverage of a row the polynomial answers.
double DesignVariance(const SideSolution& s, double phi);

}  // namespace chorvox
