// SPDX-License-Identifier: MIT
// The commands on recordings run as a user runs them: a simulated chorus written as sound and
// found again by calls detect (clean, re-encoded, in noise, beside a louder sound out of the
// band); a playback experiment turned into a table and an animal; a duet compared with the
// model; and every refusal.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "computations/chorus_sound.h"
#include "model/animal_csv.h"
#include "model/oscillator.h"
#include "support/recordings.h"
#include "support/run_binary.h"
#include "support/scratch_dir.h"
#include "support/test_animals.h"

namespace chorvox {
namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;
using testing::BinaryRun;
using testing::ReadFile;
using testing::RunBinary;
using testing::Sound;

constexpr double kAmplitude = 6000.0 / 32768;
const double kFirstTwoHarmonics = 8 / (M_PI * M_PI) * (1 + 1.0 / 9);
const std::string kBand = " --band 2000:10000";

BinaryRun Chorvox(const std::string& args) {
  return RunBinary(args);
}

// The events of a simulate run: the steps of each animal's calls and its step length.
struct Events {
  double stepMs = 0;
  std::map<int, std::vector<long>> calls;  // by animal
  Json stimuli;
};

Events Simulate(const std::string& args) {
  const BinaryRun run = Chorvox("simulate " + args + " -o events.json");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const Json j = Json::parse(ReadFile("events.json"));
  Events e;
  e.stepMs = j["stepMs"].get<double>();
  for (const auto& c : j["calls"]) e.calls[c[1].get<int>()].push_back(c[0].get<long>());
  e.stimuli = j["stimuli"];
  return e;
}

struct Found {
  double onsetMs = 0, offsetMs = 0, peakDb = 0;
  int channel = 0;
};

std::vector<Found> Detect(const std::string& file, const std::string& args = kBand) {
  const BinaryRun run = Chorvox("calls detect " + file + " " + args);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::vector<Found> found;
  std::istringstream in(run.out);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "onsetMs,offsetMs,peakDb,channel");
  while (std::getline(in, line)) {
    Found f;
    char comma;
    std::istringstream row(line);
    row >> f.onsetMs >> comma >> f.offsetMs >> comma >> f.peakDb >> comma >> f.channel;
    found.push_back(f);
  }
  return found;
}

// Every call of the run is found in its channel within 1 ms of its step, and nothing else.
void ExpectEveryCall(const std::vector<Found>& found, const Events& e,
                     const std::map<int, int>& channelOf) {
  for (const auto& [animal, channel] : channelOf) {
    SCOPED_TRACE("animal " + std::to_string(animal));
    std::vector<double> onsets;
    for (const Found& f : found) {
      if (f.channel == channel) onsets.push_back(f.onsetMs);
    }
    const std::vector<long>& steps = e.calls.at(animal);
    ASSERT_EQ(onsets.size(), steps.size());
    for (size_t k = 0; k < steps.size(); ++k) {
      EXPECT_NEAR(onsets[k], static_cast<double>(steps[k]) * e.stepMs, 1.0) << "call " << k;
    }
  }
}

// Animal 7 at 75 dB (record 12 of the tests' table) against a periodic stimulus of 2900 ms.
const char* kPlayback = "--a 12 --b periodic:2900 --steps 3000 --coupling-on-at 0";

TEST(SimulateAudio, TheSoundHoldsEveryCallAtItsStepInEveryFormat) {
  testing::ScratchDir dir;
  const Events e = Simulate(kPlayback);
  ASSERT_EQ(
      Chorvox(std::string("simulate ") + kPlayback + " --audio play.wav --channels 2").exitCode, 0);
  const Sound stereo = testing::ReadSound("play.wav");
  EXPECT_EQ(stereo.rateHz, 48000);
  EXPECT_EQ(stereo.Frames(), static_cast<size_t>(StepStartFrame(3000, e.stepMs, 48000)));
  ExpectEveryCall(Detect("play.wav"), e, {{1, 1}, {2, 2}});
  // The same sound as 8, 24 and float WAV and as FLAC; at 44.1 and 96 kHz from simulate.
  for (const auto& [name, container, samples] :
       {std::tuple{"u8.wav", AudioContainer::kWav, AudioSamples::kUnsigned8},
        std::tuple{"s24.wav", AudioContainer::kWav, AudioSamples::kPcm24},
        std::tuple{"float.wav", AudioContainer::kWav, AudioSamples::kFloat},
        std::tuple{"s16.flac", AudioContainer::kFlac, AudioSamples::kPcm16}}) {
    SCOPED_TRACE(name);
    testing::WriteSound(name, stereo, container, samples);
    ExpectEveryCall(Detect(name), e, {{1, 1}, {2, 2}});
  }
  for (const std::string rate : {"44100", "96000"}) {
    SCOPED_TRACE(rate);
    ASSERT_EQ(Chorvox(std::string("simulate ") + kPlayback +
                      " --audio r.flac --channels 2 --rate " + rate)
                  .exitCode,
              0);
    EXPECT_EQ(testing::ReadSound("r.flac").rateHz, std::stoi(rate));
    ExpectEveryCall(Detect("r.flac"), e, {{1, 1}, {2, 2}});
  }
  // Both animals mixed into one channel: A's and B's samples added.
  ASSERT_EQ(Chorvox(std::string("simulate ") + kPlayback + " --audio mono.wav").exitCode, 0);
  const Sound mono = testing::ReadSound("mono.wav");
  ASSERT_EQ(mono.channels, 1);
  ASSERT_EQ(mono.Frames(), stereo.Frames());
  for (size_t f = 0; f < mono.Frames(); f += 7) {
    ASSERT_FLOAT_EQ(mono.samples[f], stereo.samples[2 * f] + stereo.samples[2 * f + 1]) << f;
  }
}

TEST(SimulateAudio, MonoCallsOfTwoPeriodicAnimalsAreFoundApart) {
  testing::ScratchDir dir;
  const std::string args =
      "--a periodic:2000 --b periodic:3000 --steps 800 --offset-b 500 --rate 44100";
  const Events e = Simulate("--a periodic:2000 --b periodic:3000 --steps 800 --offset-b 500");
  ASSERT_EQ(Chorvox("simulate " + args + " --audio mono.wav").exitCode, 0);
  std::vector<Found> found = Detect("mono.wav");
  std::vector<long> steps = e.calls.at(1);
  steps.insert(steps.end(), e.calls.at(2).begin(), e.calls.at(2).end());
  std::sort(steps.begin(), steps.end());
  ASSERT_EQ(found.size(), steps.size());
  for (size_t k = 0; k < steps.size(); ++k) {
    EXPECT_NEAR(found[k].onsetMs, static_cast<double>(steps[k]) * e.stepMs, 1.0);
    EXPECT_EQ(found[k].channel, 1);
  }
}

TEST(SimulateAudio, TheCallsAreFoundInNoiseAndBesideALouderSoundOutOfTheBand) {
  testing::ScratchDir dir;
  const Events e = Simulate(kPlayback);
  ASSERT_EQ(
      Chorvox(std::string("simulate ") + kPlayback + " --audio play.wav --channels 2").exitCode, 0);
  const Sound clean = testing::ReadSound("play.wav");
  // White noise 10 dB under the calls in the band.
  Sound noisy = clean;
  testing::AddNoise(noisy, testing::NoiseSigmaFor(kAmplitude, kFirstTwoHarmonics, 10, 8000, 48000),
                    11);
  testing::WriteSound("noisy.wav", noisy, AudioContainer::kWav, AudioSamples::kFloat);
  ExpectEveryCall(Detect("noisy.wav"), e, {{1, 1}, {2, 2}});
  // A hum at 400 Hz, 10 dB louder than the calls, swelling in and out in both channels over
  // noise 40 dB under them.
  Sound hum = clean;
  for (double from = 50; from < 39000; from += 777) {
    for (int c = 0; c < 2; ++c) {
      testing::AddSwellingSine(hum, c, from, from + 400, 400, kAmplitude * std::sqrt(20.0), 25);
    }
  }
  testing::AddNoise(hum, testing::NoiseSigmaFor(kAmplitude, kFirstTwoHarmonics, 40, 8000, 48000),
                    12);
  testing::WriteSound("hum.wav", hum, AudioContainer::kWav, AudioSamples::kFloat);
  ExpectEveryCall(Detect("hum.wav"), e, {{1, 1}, {2, 2}});
}

TEST(SimulateAudio, TheOffsetOfBDelaysItsFirstCallAndNothingElseChangesWithoutIt) {
  testing::ScratchDir dir;
  const std::string base = "simulate --a 1 --b 4 --steps 3000 --coupling-on-at 400";
  const BinaryRun plain = Chorvox(base);
  ASSERT_EQ(plain.exitCode, 0);
  EXPECT_EQ(Chorvox(base + " --offset-b 0").out, plain.out);
  EXPECT_EQ(Chorvox(base + " --format csv --offset-b 0").out, Chorvox(base + " --format csv").out);
  const Events e = Simulate("--a 1 --b 4 --steps 3000 --coupling-on-at 0 --offset-b 1000");
  EXPECT_EQ(e.calls.at(1).front(), 0);
  EXPECT_EQ(e.calls.at(2).front(), std::lround(1000 / e.stepMs));
  for (const auto& s : e.stimuli) EXPECT_GE(s[0].get<long>(), e.calls.at(2).front());
  const Events before = Simulate("--a 1 --b 4 --steps 3000 --offset-b -1000");
  EXPECT_EQ(before.calls.at(2).front(), 0);
  EXPECT_EQ(before.calls.at(1).front(), std::lround(1000 / before.stepMs));
  // With --audio alone only the sound is written; -o or --format bring the events back.
  const BinaryRun audioOnly = Chorvox(base + " --audio a.wav");
  EXPECT_EQ(audioOnly.exitCode, 0) << audioOnly.err;
  EXPECT_EQ(audioOnly.out, "");
  EXPECT_EQ(Chorvox(base + " --audio a.flac --format json").out, plain.out);
}

// A playback experiment as a run of periodic stimuli of several cycle lengths against animal
// 7 at 75 dB, each run cut at a call of the animal so that the next one takes over there:
// the animal locks to each stimulus, so many stimuli are needed for phases all round.
struct Experiment {
  Sound sound;
  std::vector<double> stimuliMs;  // onsets
  std::vector<double> lengthsMs;  // of each stimulus's sound: 20 steps
};

Experiment PlaybackExperiment() {
  Experiment x;
  x.sound.channels = 2;
  double startMs = 0;
  for (int k = 0; k < 16; ++k) {
    const int cycle = 2000 + 90 * k;
    const std::string args = "--a 12 --b periodic:" + std::to_string(cycle) +
                             " --steps 4000 --coupling-on-at 0 --offset-b " +
                             std::to_string(97 * ((k * 7) % 17) + 13);
    const Events e = Simulate(args);
    EXPECT_EQ(Chorvox("simulate " + args + " --audio run.wav --channels 2").exitCode, 0);
    const Sound run = testing::ReadSound("run.wav");
    const long cut = e.calls.at(1).back();
    const size_t frames = static_cast<size_t>(StepStartFrame(cut, e.stepMs, 48000));
    x.sound.samples.insert(x.sound.samples.end(), run.samples.begin(),
                           run.samples.begin() + static_cast<std::ptrdiff_t>(frames * 2));
    for (const long s : e.calls.at(2)) {
      if (s >= cut) continue;
      x.stimuliMs.push_back(startMs + static_cast<double>(StepStartFrame(s, e.stepMs, 48000)) / 48);
      x.lengthsMs.push_back(20 * e.stepMs);
    }
    startMs += static_cast<double>(frames) / 48;
  }
  return x;
}

// The animal's response table against a partner of its own cycle.
ResponseTable TableOf(const AnimalRecord& animal) {
  OscillatorPair pair;
  pair[1].animal = animal;
  pair[2].animal = animal;
  BuildResponseTables(pair);
  return pair[1].response;
}

TEST(PlaybackTable, FromARecordedExperimentToTheAnimal) {
  testing::ScratchDir dir;
  const Experiment x = PlaybackExperiment();
  testing::WriteSound("experiment.flac", x.sound, AudioContainer::kFlac, AudioSamples::kPcm16);
  const BinaryRun table =
      Chorvox("playback table experiment.flac --stimulus-channel 2 --animal-channel 1" + kBand +
              " -o table.csv");
  ASSERT_EQ(table.exitCode, 0) << table.err;
  EXPECT_NE(table.err.find(" with one stimulus, "), std::string::npos) << table.err;
  const BinaryRun fit = Chorvox("animals fit table.csv --number 19 --intensity 75");
  ASSERT_EQ(fit.exitCode, 0) << fit.err;
  const std::vector<AnimalRecord> fitted = ParseAnimalCsv(fit.out, "fit");
  ASSERT_EQ(fitted.size(), 1u);
  const AnimalRecord truth = testing::TestAnimals()[12];
  ASSERT_EQ(truth.cycleLength, 1740);
  const ResponseTable want = TableOf(truth), got = TableOf(fitted[0]);
  int close = 0;
  for (size_t s = 0; s < kMaxPhaseSteps; ++s) close += std::abs(want[s] - got[s]) <= 1;
  EXPECT_GE(close, 180) << "of 200 entries within one phase step";

  // The table's rows are the recording's cycles: each stimulus in its cycle, to the ms.
  const std::vector<std::string> lines = [&] {
    std::vector<std::string> v;
    std::istringstream in(ReadFile("table.csv"));
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
  }();
  ASSERT_EQ(lines.front(), "stimulusMs,nextCallMs");
  int unperturbed = 0, perturbed = 0;
  for (size_t k = 1; k < lines.size(); ++k) (lines[k].front() == ',' ? unperturbed : perturbed)++;
  EXPECT_GT(unperturbed, 50);
  EXPECT_GT(perturbed, 200);
}

TEST(PlaybackTable, AScheduleOnAMonoRecordingDropsTheLoudspeaker) {
  testing::ScratchDir dir;
  const Experiment x = PlaybackExperiment();
  // The animal and the loudspeaker in one channel; the schedule 40 ms late, mended by
  // --latency.
  Sound mono;
  mono.channels = 1;
  for (size_t f = 0; f < x.sound.Frames(); ++f) {
    mono.samples.push_back(x.sound.samples[2 * f] + x.sound.samples[2 * f + 1]);
  }
  testing::WriteSound("mono.wav", mono);
  std::string schedule = "onsetMs,offsetMs\n";
  const double endMs = static_cast<double>(x.sound.Frames()) / 48;
  size_t stimuli = 0;
  for (size_t k = 0; k < x.stimuliMs.size(); ++k) {
    const double s = x.stimuliMs[k], length = x.lengthsMs[k];
    if (s + length > endMs) continue;  // the last stimulus may be cut by the recording's end
    schedule += std::to_string(s + 40) + "," + std::to_string(s + 40 + length) + "\n";
    ++stimuli;
  }
  testing::WriteFile("times.csv", schedule);
  testing::WriteSound("stereo.wav", x.sound);
  const BinaryRun stereo =
      Chorvox("playback table stereo.wav --stimulus-channel 2 --animal-channel 1" + kBand +
              " --format json");
  const BinaryRun scheduled = Chorvox("playback table mono.wav --stimuli times.csv --latency -40" +
                                      kBand + " --format json");
  ASSERT_EQ(stereo.exitCode, 0) << stereo.err;
  ASSERT_EQ(scheduled.exitCode, 0) << scheduled.err;
  const Json a = Json::parse(stereo.out), b = Json::parse(scheduled.out);
  EXPECT_EQ(b["stimuli"], stimuli);
  // Every stimulus was heard in the mono channel as well; those detections are gone (but for
  // the few that joined a call of the animal just before them).
  EXPECT_GE(b["droppedAsLoudspeaker"].get<int>(), static_cast<int>(stimuli) * 8 / 10);
  // A row that starts where a stereo row starts is that row, unless a call of the animal went
  // with the loudspeaker's sound (begun during it, or so soon after it that the two are one
  // sound): then it spans the cycles on either side of that call.
  std::map<long, Json> byStart;
  std::vector<double> animalCalls;
  for (const auto& row : a["rows"]) {
    byStart[std::lround(row["startMs"].get<double>())] = row;
    animalCalls.push_back(row["startMs"].get<double>());
  }
  const auto duringStimulus = [&](double t) {
    for (size_t k = 0; k < x.stimuliMs.size(); ++k) {
      if (t >= x.stimuliMs[k] - 5 && t <= x.stimuliMs[k] + x.lengthsMs[k] + 31) return true;
    }
    return false;
  };
  int same = 0;
  for (const auto& row : b["rows"]) {
    const double start = row["startMs"].get<double>(), next = row["nextCallMs"].get<double>();
    const auto it = byStart.find(std::lround(start));
    if (it == byStart.end()) continue;  // a cycle the stereo table skipped
    if (std::fabs(next - it->second["nextCallMs"].get<double>()) <= 2 &&
        it->second["stimulusMs"].is_null() == row["stimulusMs"].is_null()) {
      if (!row["stimulusMs"].is_null()) {
        EXPECT_NEAR(row["stimulusMs"].get<double>(), it->second["stimulusMs"].get<double>(), 2.0);
      }
      ++same;
      continue;
    }
    const bool explained = std::any_of(animalCalls.begin(), animalCalls.end(), [&](double c) {
      return c > start + 2 && c < start + next - 2 && duringStimulus(c);
    });
    EXPECT_TRUE(explained) << "the cycle from " << start << " ms";
  }
  EXPECT_GE(same, static_cast<int>(b["rows"].size()) / 2);
  // The counts go to standard error in either form; the skipped cycles are listed in JSON.
  EXPECT_NE(scheduled.err.find("taken for the loudspeaker"), std::string::npos) << scheduled.err;
  EXPECT_TRUE(b["skipped"].is_array());
}

TEST(ChorusCompare, ASimulatedDuetLocksWhereTheModelSays) {
  testing::ScratchDir dir;
  // Animals 6 at 60 dB and 9 (records 9 and 14), B's first call 700 ms after A's.
  const std::string duet = "--a 9 --b 14 --steps 6000 --coupling-on-at 0 --offset-b 700";
  ASSERT_EQ(Chorvox("simulate " + duet + " --audio duet.wav --channels 2").exitCode, 0);
  const BinaryRun json = Chorvox(
      "chorus compare duet.wav --channels 1,2 --a 9 --b 14 --format json --plot duet.png" + kBand);
  ASSERT_EQ(json.exitCode, 0) << json.err;
  const Json j = Json::parse(json.out);
  for (const char* direction : {"bInA", "aInB"}) {
    SCOPED_TRACE(direction);
    const Json& d = j[direction];
    EXPECT_NEAR(d["recording"]["meanPhase"].get<double>(), d["model"]["meanPhase"].get<double>(),
                1.0 / 200);
    EXPECT_GT(d["model"]["vectorStrength"].get<double>(), 0.9);
    EXPECT_EQ(d["recording"]["count"], d["model"]["count"]);
  }
  EXPECT_EQ(j["model"]["lateAnimal"], "B");
  const std::string bytes = ReadFile("duet.png");
  ASSERT_GT(bytes.size(), 24u);
  EXPECT_EQ(bytes.substr(1, 3), "PNG");
  const BinaryRun text = Chorvox("chorus compare duet.wav --channels 1,2 --a 9 --b 14" + kBand);
  ASSERT_EQ(text.exitCode, 0) << text.err;
  const double phase = j["bInA"]["model"]["meanPhase"].get<double>();
  char expected[128];
  std::snprintf(expected, sizeof expected, "verdict: the model predicts locking at \u03A6 %.2f; ",
                phase);
  EXPECT_NE(text.out.find(expected), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("the recording locks at \u03A6 "), std::string::npos) << text.out;
}

struct Refusal {
  std::string args;
  int exitCode;
  std::string line;
};

TEST(RecordingCommands, EveryBadInputEndsInOneClearLine) {
  testing::ScratchDir dir;
  ASSERT_EQ(Chorvox("simulate --a 1 --b 2 --steps 1000 --coupling-on-at 0 --audio duet.wav "
                    "--channels 2")
                .exitCode,
            0);
  testing::WriteFile("text.wav", "onsetMs,offsetMs\n1,2\n");
  const std::string wav = ReadFile("duet.wav");
  testing::WriteFile("cut.wav", wav.substr(0, wav.size() / 2));
  testing::WriteSound("empty.wav", testing::Silence(0));
  testing::WriteSound("silence.wav", testing::Silence(2));
  testing::WriteFile("late.csv", "onsetMs,offsetMs\n100,361\n50000,50261\n");
  const Refusal cases[] = {
      {"calls detect text.wav", 2,
       "chorvox: text.wav: not an audio file (WAV, FLAC, Ogg/Vorbis, AIFF, ...)"},
      {"calls detect cut.wav", 2,
       "chorvox: cut.wav: truncated: the file ends before the sound its header announces"},
      {"calls detect none.wav", 2, "chorvox: none.wav: No such file or directory (error 2)"},
      {"calls detect duet.wav --channel 3", 2,
       "chorvox: duet.wav has no channel 3 (it has 2 channels)"},
      {"calls detect duet.wav --band 2000:30000", 2,
       "chorvox: duet.wav: its sample rate of 48000 Hz is below twice the band's top (30000 Hz)"},
      {"calls detect empty.wav", 2, "chorvox: empty.wav: an empty recording: it holds no sound"},
      {"calls detect silence.wav", 1,
       "chorvox: no call found in silence.wav channel 1 (the loudest level was -120.0 dB, the "
       "threshold -90.0 dB)"},
      {"calls detect duet.wav --threshold -3", 1,
       "chorvox: no call found in duet.wav: channel 1: the loudest level was -14.7 dB, the "
       "threshold -3.0 dB; channel 2: the loudest level was -14.7 dB, the threshold -3.0 dB"},
      {"calls detect duet.wav --threshold -3 --band 2000:10000 --channel 2", 1,
       "chorvox: no call found in duet.wav channel 2 (the loudest level was -15.3 dB, the "
       "threshold -3.0 dB)"},
      {"calls detect duet.wav --band 3000", 2,
       "chorvox: --band: '3000' is not LO:HI in Hz with 0 <= LO < HI"},
      {"calls detect duet.wav --threshold loud", 2,
       "chorvox: --threshold: 'loud' is not auto nor a level in dB of -120..20"},
      {"calls detect duet.wav --from 5 --to 2", 2, "chorvox: --to must lie after --from"},
      {"calls detect duet.wav --from 100", 2,
       "chorvox: --from 100.000 s lies beyond the end of duet.wav (12.700 s)"},
      {"calls detect duet.wav --format xml", 2, "chorvox: --format: 'xml' is neither csv nor json"},
      {"playback table duet.wav --stimuli late.csv --animal-channel 1", 2,
       "chorvox: late.csv: line 3: the stimulus at 50000.000..50261.000 ms lies outside the "
       "recording (0..12700.000 ms)"},
      {"playback table duet.wav --stimuli late.csv", 2,
       "chorvox: duet.wav has 2 channels: name the animal's with --animal-channel"},
      {"playback table duet.wav", 2,
       "chorvox: give either --stimulus-channel N with --animal-channel M, or --stimuli TIMES.csv"},
      {"playback table duet.wav --stimulus-channel 1 --animal-channel 1", 2,
       "chorvox: --stimulus-channel and --animal-channel are the same"},
      {"playback table silence.wav --stimuli late.csv", 2,
       "chorvox: late.csv: line 3: the stimulus at 50000.000..50261.000 ms lies outside the "
       "recording (0..2000.000 ms)"},
      {"chorus compare duet.wav --channels 1,1 --a 1 --b 2", 2,
       "chorvox: --channels: A and B must be two different channels"},
      {"chorus compare duet.wav --channels 1,3 --a 1 --b 2", 2,
       "chorvox: duet.wav has no channel 3 (it has 2 channels)"},
      {"simulate --a 1 --b 2 --steps 10 --rate 44100", 2,
       "chorvox: --rate applies to the sound of --audio"},
      {"simulate --a 1 --b 2 --steps 10 --audio duet.mp3", 2,
       "chorvox: --audio: 'duet.mp3' ends in neither .wav nor .flac: name the format with "
       "--audio-format"},
      {"simulate --a 1 --b 2 --steps 10 --offset-b 5000", 2,
       "chorvox: --offset-b: '5000' puts B's first call at step 394, beyond the run of 10 steps"},
      {"simulate --a 1 --b 2 --steps 10 --audio a.wav --channels 3", 2,
       "chorvox: --channels: '3' is not a whole number of 1..2"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.args);
    const BinaryRun run = Chorvox(c.args + " -o out.txt");
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_EQ(run.err, c.line + "\n");
    EXPECT_FALSE(fs::exists("out.txt"));
  }
}

TEST(RecordingCommands, ALongRecordingShowsItsProgressOnATerminal) {
  testing::ScratchDir dir;
  Sound s = testing::Silence(70, 8000);
  testing::AddSquare(s, 0, 1000, 1300, 1000, 0.3);
  testing::WriteSound("long.wav", s);
  // `script` gives the command a terminal for its standard error.
  const std::string command = std::string("script -qec \"'") + CHORVOX_BINARY +
                              "' calls detect long.wav -o calls.csv\" /dev/null > shown.txt";
  if (std::system(command.c_str()) != 0) GTEST_SKIP() << "no terminal to be had";
  const std::string shown = ReadFile("shown.txt");
  EXPECT_NE(shown.find("chorvox: long.wav: 50 %"), std::string::npos) << shown;
  EXPECT_NE(shown.find("chorvox: long.wav: 100 %"), std::string::npos) << shown;
  // Without a terminal nothing is shown.
  const BinaryRun plain = Chorvox("calls detect long.wav");
  EXPECT_EQ(plain.err, "");
  EXPECT_EQ(plain.exitCode, 0);
}

}  // namespace
}  // namespace chorvox
