// SPDX-License-Identifier: MIT
// render: a screen of the program as `chorvox render` draws it, as an RGB array.
#include <pybind11/stl.h>

#include <optional>
#include <string>
#include <vector>

#include "frontends/cli/args.h"
#include "frontends/cli/render_request.h"
#include "frontends/python/bindings.h"
#include "frontends/python/python_support.h"

namespace chorvox::python {
namespace {

// Draws without opening a window: the arguments become a request of texts, the command's checks
// turn that into a checked render, and the image drawn from it is copied into a new array. A
// failed check leaves by exception before anything is drawn.
py::array_t<uint8_t> Render(const std::string& screen, const AnimalRecord& a, const AnimalRecord& b,
                            const std::optional<double>& minFactor,
                            const std::optional<double>& maxFactor,
                            const std::optional<long long>& steps,
                            const std::optional<long long>& cursor, bool select,
                            const std::optional<std::string>& view,
                            const std::optional<long long>& simSteps,
                            const std::vector<long long>& couplingOnAt,
                            const std::vector<long long>& couplingOffAt, long long scale) {
  // The keyword arguments as the command's options, so that they pass its checks in its order.
  const int pixelScale = cli::ScaleOption(WholeText(scale));
  cli::ScreenRequest r;
  r.screen = screen;
  // None leaves the field unset, so the checks can tell an option that was not given from one that
  // was, and refuse only the latter on the wrong screen.
  if (minFactor) r.minFactor = RealText(*minFactor);
  if (maxFactor) r.maxFactor = RealText(*maxFactor);
  if (steps) r.steps = WholeText(*steps);
  if (cursor) r.cursor = WholeText(*cursor);
  r.select = select;
  r.view = view;
  if (simSteps) r.simSteps = WholeText(*simSteps);
  r.couplingOnAt = WholeTexts(couplingOnAt);
  r.couplingOffAt = WholeTexts(couplingOffAt);
  // The inner call runs first, so the screen is checked before the options that depend on it.
  cli::CheckedRender checked = cli::CheckRenderOptions(r, cli::CheckRenderScreen(r));
  cli::TakeAnimals(checked, r, a, b);
  RgbImage image;
  {
    // Other Python threads may run while the screen is drawn, so nothing in this block may touch a
    // Python object. The lock is taken back at the closing brace, also when drawing throws, before
    // the array below is created.
    py::gil_scoped_release release;
    cli::RenderHeadless([&](Platform& p) { cli::DrawChecked(p, checked); }, pixelScale, image);
  }
  // Rows come first, then columns, then the three colours: at scale 2 the shape is (960, 1280, 3),
  // or 3686400 bytes. The copy checks no bounds, so the image's bytes must not exceed height x
  // width x 3.
  py::array_t<uint8_t> pixels({image.height, image.width, 3});
  std::copy(image.rgb.begin(), image.rgb.end(), pixels.mutable_data());
  return pixels;
}

}  // namespace

void AddRender(py::module_& m) {
  // The names are matched to Render's parameters by position, so both lists must keep the same
  // order. The optional and vector arguments need the conversions of pybind11/stl.h.
  m.def("render", &Render, py::arg("screen"), py::arg("a"), py::arg("b"), py::kw_only(),
        py::arg("min_factor") = py::none(), py::arg("max_factor") = py::none(),
        py::arg("steps") = py::none(), py::arg("cursor") = py::none(), py::arg("select") = false,
        py::arg("view") = py::none(), py::arg("sim_steps") = py::none(),
        py::arg("coupling_on_at") = std::vector<long long>{},
        py::arg("coupling_off_at") = std::vector<long long>{}, py::arg("scale") = 1,
        R"(One screen drawn as `chorvox render` draws it, exactly as the window shows
it: a uint8 array of (480 x scale, 640 x scale, 3) RGB pixels, for
matplotlib.pyplot.imshow. screen is "pcm", "prc", "bifurcation-phase",
"bifurcation-cycle", "bifurcation-a", "bifurcation-b", "simulation1",
"simulation2" or "simulation3". The bifurcation screens take min_factor,
max_factor and steps (50..1000) of the sweep, the cursor column (0..229),
select and view ("pcm" or "poincare"); the simulation screens take sim_steps
and the steps at which coupling goes on or off; scale is 1..8. An option for
another screen raises ValueError, as the command refuses it.)");
}

}  // namespace chorvox::python
