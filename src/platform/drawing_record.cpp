// SPDX-License-Identifier: MIT
#include "platform/drawing_record.h"

#include <algorithm>

#include "platform/surface.h"

namespace chorvox {

DrawingRecord::DrawingRecord()
    : owner_(static_cast<size_t>(Surface::kWidth) * Surface::kHeight, 0) {}

DrawOp& DrawingRecord::Begin(DrawKind kind) {
  if (ops_.size() >= dropAt_) {
    DropHidden();
    // Dropping again only after as many new calls as are kept: linear time overall.
    dropAt_ = std::max<size_t>(4096, 2 * ops_.size());
  }
  ops_.emplace_back();
  ops_.back().kind = kind;
  current_ = static_cast<uint32_t>(ops_.size());
  return ops_.back();
}

void DrawingRecord::OwnRange(size_t first, size_t count) {
  std::fill_n(owner_.begin() + static_cast<std::ptrdiff_t>(first), count, current_);
}

// Keeps the calls that some pixel still names, renumbering the pixels' owners.
void DrawingRecord::DropHidden() {
  std::vector<uint32_t> renumbered(ops_.size() + 1, 0);
  for (const uint32_t o : owner_) renumbered[o] = 1;
  size_t kept = 0;
  for (size_t i = 0; i < ops_.size(); ++i) {
    if (!renumbered[i + 1]) continue;
    if (kept != i) ops_[kept] = std::move(ops_[i]);
    renumbered[i + 1] = static_cast<uint32_t>(++kept);
  }
  ops_.resize(kept);
  renumbered[0] = 0;
  for (uint32_t& o : owner_) o = renumbered[o];
  current_ = 0;
}

const std::vector<DrawOp>& DrawingRecord::Visible() {
  DropHidden();
  return ops_;
}

int DrawingRecord::OwnerOf(int x, int y) const {
  return static_cast<int>(owner_[static_cast<size_t>(y) * Surface::kWidth + x]) - 1;
}

}  // namespace chorvox
