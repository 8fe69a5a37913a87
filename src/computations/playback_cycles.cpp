// SPDX-License-Identifier: MIT
#include "computations/playback_cycles.h"

#include <algorithm>

namespace chorvox {

// Sorts an animal's call cycles by the stimuli they hold. PlaybackCyclesOf splits them into rows
// and skipped, SetAsideLateStimuli can then move single-stimulus rows to late, and the counts are
// derived from those lists on request. OnsetsOutside works independently, filtering onsets against
// time spans.
int PlaybackCycles::Perturbed() const {
  return static_cast<int>(std::count_if(rows.begin(), rows.end(),
                                        [](const PlaybackCycle& c) { return c.stimuli == 1; }));
}

int PlaybackCycles::Unperturbed() const {
  return static_cast<int>(rows.size()) - Perturbed();
}

size_t PlaybackCycles::Total() const {
  return rows.size() + skipped.size() + late.size();
}

PlaybackCycles PlaybackCyclesOf(const std::vector<double>& calls,
                                const std::vector<double>& stimuli) {
  PlaybackCycles out;
  // Shared by all the loops below, so each stimulus is counted once.
  size_t s = 0;
  for (; s < stimuli.size() && (calls.empty() || stimuli[s] < calls.front()); ++s) {
    ++out.stimuliOutside;
  }
  for (size_t c = 0; c + 1 < calls.size(); ++c) {
    PlaybackCycle cycle;
    cycle.startMs = calls[c];
    cycle.endMs = calls[c + 1];
    // The end is exclusive: with calls at 0, 100 and 200, a stimulus at 100 opens the second cycle
    // at 0 ms.
    for (; s < stimuli.size() && stimuli[s] < cycle.endMs; ++s) {
      if (cycle.stimuli++ == 0) cycle.stimulusMs = stimuli[s] - cycle.startMs;
    }
    (cycle.stimuli >= 2 ? out.skipped : out.rows).push_back(cycle);
  }
  out.stimuliOutside += static_cast<int>(stimuli.size() - s);
  return out;
}

void SetAsideLateStimuli(PlaybackCycles& cycles, double freeCycleMs) {
  std::vector<PlaybackCycle> kept;
  for (const PlaybackCycle& c : cycles.rows) {
    (c.stimuli == 1 && c.stimulusMs > freeCycleMs ? cycles.late : kept).push_back(c);
  }
  cycles.rows = std::move(kept);
}

std::vector<double> OnsetsOutside(const std::vector<double>& onsets,
                                  const std::vector<TimeSpan>& spans, double earlyMs) {
  std::vector<double> kept;
  size_t k = 0;
  for (const double t : onsets) {
    while (k < spans.size() && spans[k].toMs < t) ++k;
    bool inside = false;
    // Scans ahead without moving k, since later onsets may need the same spans. With a span of 100
    // to 150 and earlyMs 20, an onset at 80 is dropped and one at 79 kept.
    for (size_t j = k; j < spans.size() && spans[j].fromMs - earlyMs <= t; ++j) {
      if (t <= spans[j].toMs) inside = true;
    }
    if (!inside) kept.push_back(t);
  }
  return kept;
}

}  // namespace chorvox
