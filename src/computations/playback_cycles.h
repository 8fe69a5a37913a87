// SPDX-License-Identifier: MIT
#pragma once
// A playback experiment's times turned into the rows of the playback table: each cycle of the
// animal (from one of its calls to the next) with exactly one stimulus gives the stimulus and
// the next call in ms after the call that opened it, a cycle without a stimulus is an
// unperturbed cycle, and a cycle with two or more stimuli is skipped.
#include <cstddef>
#include <vector>

namespace chorvox {

struct PlaybackCycle {
  double startMs = 0;  // the animal's call that opens the cycle
  double endMs = 0;    // its next call
  int stimuli = 0;
  double stimulusMs = 0;  // the first stimulus, in ms after the start
};

struct PlaybackCycles {
  std::vector<PlaybackCycle> rows;     // 0 or 1 stimulus, in time order
  std::vector<PlaybackCycle> skipped;  // 2 or more
  std::vector<PlaybackCycle> late;     // 1 stimulus, after the free cycle had passed
  int stimuliOutside = 0;  // before the first call or from the last one on: no whole cycle
  int Perturbed() const;
  int Unperturbed() const;
  size_t Total() const;  // rows, skipped and late: every whole cycle
};

// `calls` and `stimuli` hold onsets in ms, ascending. A stimulus at a call's own onset
// belongs to the cycle that call opens.
PlaybackCycles PlaybackCyclesOf(const std::vector<double>& calls,
                                const std::vector<double>& stimuli);

// Moves the rows whose stimulus comes more than `freeCycleMs` after their cycle's start (a
// phase above 1, which a response curve does not hold) to `late`.
void SetAsideLateStimuli(PlaybackCycles& cycles, double freeCycleMs);

struct TimeSpan {
  double fromMs = 0, toMs = 0;
};
// The calls whose onset lies in none of the spans (the loudspeaker's own sound in a mono
// recording), nor up to `earlyMs` before one. Both lists ascending.
std::vector<double> OnsetsOutside(const std::vector<double>& onsets,
                                  const std::vector<TimeSpan>& spans, double earlyMs);

}  // namespace chorvox
