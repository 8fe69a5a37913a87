// SPDX-License-Identifier: MIT
// Arbitrary bytes as a playback schedule: read as `playback table --stimuli` reads it, then
// turned into cycles against an animal calling every 700 ms, with the loudspeaker's spans
// dropped from its calls and the late stimuli set aside, as the command does.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "computations/playback_cycles.h"
#include "model/csv.h"
#include "model/stimulus_schedule.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  using namespace chorvox;
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  std::vector<ScheduledStimulus> schedule;
  try {
    schedule = ParseStimulusSchedule(text, "fuzz.csv");
  } catch (const CsvError&) {
    return 0;
  } catch (const ScheduleError&) {
    return 0;
  }
  std::vector<double> onsets;
  std::vector<TimeSpan> spans;
  double endMs = 0;
  for (const ScheduledStimulus& s : schedule) {
    onsets.push_back(s.onsetMs);
    spans.push_back({s.onsetMs, s.offsetMs});
    endMs = std::max(endMs, s.offsetMs);
  }
  // The animal's calls over the schedule's span, bounded however far the times reach.
  std::vector<double> calls;
  for (double t = 0; t <= endMs + 700 && calls.size() < 100000; t += 700) calls.push_back(t);
  calls = OnsetsOutside(calls, spans, 5);
  PlaybackCycles cycles = PlaybackCyclesOf(calls, onsets);
  SetAsideLateStimuli(cycles, 700);
  return cycles.Perturbed() + cycles.Unperturbed() >= 0 ? 0 : 1;
}
