// SPDX-License-Identifier: MIT
// chorvox simulate: the simulation's step and coupling rules without real time, exported as
// the calls and stimuli they produce, and as the sound of the chorus.
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "audio/audio_file.h"
#include "computations/chorus_sound.h"
#include "computations/sim_engine.h"
#include "frontends/cli/args.h"
#include "frontends/cli/commands.h"
#include "frontends/cli/files.h"
#include "platform/errors.h"
#include "platform/outside_text.h"

namespace chorvox::cli {
namespace {

// Runs a pair of oscillators for a given number of steps and writes the events as JSON or CSV, the
// sound as WAV or FLAC, or both. RegisterSimulateCommand binds the command line to one shared set
// of option texts, which RunSimulate turns into a run plan and a pair, with CheckAudio settling
// the sound, before an output is opened. WriteJson, WriteCsv and WriteAudio each run the
// simulation again from that same pair and plan, so they share no list of events and none has to
// be stored.
struct SimulateOptions {
  std::string animalsFile = "TIERE.DAT";
  std::string a, b;
  std::string steps;
  std::vector<std::string> couplingOnAt, couplingOffAt;
  std::string offsetB;
  std::string format = "json";
  CLI::Option* formatOption = nullptr;  // to tell a --format given from the default
  std::string output;
  std::string audio, audioFormat, rate, channels;
};

// The sound is written at 16 bits; beyond a day it is no chorus to listen to.
constexpr double kLongestAudioS = 24 * 3600;
constexpr long long kLowestRateHz = 8000, kHighestRateHz = 192000;
// Audio for a target that cannot seek (a FIFO, a device) is made in memory first.
constexpr int64_t kMostAudioInMemoryBytes = 512LL * 1024 * 1024;

// What CheckAudio has accepted. `bytes` counts uncompressed samples for FLAC too, and serves the
// size limits rather than the writing itself.
struct AudioPlan {
  std::string file;
  AudioFormat format;
  double stepMs = 0;  // of the pair
  int64_t bytes = 0;  // of the samples
};

// Output written as it is made, in pieces.
class Buffered {
 public:
  // Keeps a reference, so `out` must outlive this object. Nothing is flushed on destruction: a
  // writer that does not end with Flush() loses its last piece.
  explicit Buffered(OutputFile& out) : out_(out) {}
  std::string& text() { return text_; }
  // Meant to be called after a complete event, so the text can pass the 65536 bytes of a piece by
  // about one event before it is written.
  void MaybeFlush() {
    if (text_.size() >= kPiece) Flush();
  }
  void Flush() {
    out_.Write(text_);
    text_.clear();
  }

 private:
  static constexpr size_t kPiece = 1 << 16;
  OutputFile& out_;
  std::string text_;
};

// {"stepMs":..,"calls":[[step,animal],..],"stimuli":[[step,animal,phase],..]}: the calls and
// the stimuli are each one run of the deterministic step rule, so nothing is held back.
void WriteJson(const OscillatorPair& pair, const SimRunPlan& plan, OutputFile& out) {
  // The JSON library writes just the head, where it gives the double a form that reads back as the
  // same value. The events are integers and are appended by hand as they come.
  nlohmann::ordered_json head;
  head["stepMs"] = SimStepMs(pair);
  Buffered b(out);
  b.text() = head.dump();
  b.text().pop_back();  // the closing brace; the arrays follow
  // The two arrays follow one another in the file while calls and stimuli come mixed from the
  // simulation, so it is run once for each array and the other kind is skipped.
  for (const bool stimuli : {false, true}) {
    // The second opening also closes the calls array. A run without events therefore still gives
    // valid JSON, ending in "calls":[],"stimuli":[]}.
    b.text() += stimuli ? "],\"stimuli\":[" : ",\"calls\":[";
    // Starts anew for each array, so that its first entry has no comma before it.
    bool first = true;
    SimulateSteps(pair, plan, [&](const SimEvent& e) {
      if (e.stimulus != stimuli) return;
      std::string& t = b.text();
      t += first ? "[" : ",[";
      first = false;
      AppendInt(t, e.step);
      t += ',';
      AppendInt(t, e.animal);
      if (stimuli) {
        t += ',';
        AppendInt(t, e.phase);
      }
      t += ']';
      b.MaybeFlush();
    });
  }
  b.text() += "]}\n";
  b.Flush();
}

// One run is enough here, since calls and stimuli share the rows in the order in which the
// simulation reports them.
void WriteCsv(const OscillatorPair& pair, const SimRunPlan& plan, OutputFile& out) {
  Buffered b(out);
  b.text() = "step,event,animal,phase\n";
  SimulateSteps(pair, plan, [&](const SimEvent& e) {
    std::string& t = b.text();
    AppendInt(t, e.step);
    t += e.stimulus ? ",stimulus," : ",call,";
    AppendInt(t, e.animal);
    t += ',';
    // A call has no phase, but its last comma stays so that rows keep four fields: "12,call,1,"
    // beside "12,stimulus,2,340".
    if (e.stimulus) AppendInt(t, e.phase);
    t += '\n';
    b.MaybeFlush();
  });
  b.Flush();
}

// The sound of the run into `out`: through the temporary of a regular file, which the
// format's header needs to seek back into, or in memory for a target that cannot seek.
void WriteAudio(const OscillatorPair& pair, const SimRunPlan& plan, const AudioPlan& audio,
                OutputFile& out) {
  // The caller's plan stays as it is; the sound is switched on in this copy alone.
  SimRunPlan run = plan;
  run.sound = true;
  const int fd = out.SeekableDescriptor();
  // Refused before a sample is made. At 48000 Hz in mono, which is 96000 bytes a second, the
  // 536870912 bytes allowed last about 5592 s.
  if (fd < 0 && audio.bytes > kMostAudioInMemoryBytes) {
    throw UsageError("--audio: " + Printable(audio.file) + " is no regular file, so its " +
                     std::to_string(audio.bytes / (1024 * 1024)) +
                     " MiB of sound would be held in memory; the most is 512 MiB");
  }
  std::unique_ptr<AudioBytes> target;
  if (fd >= 0) {
    target = std::make_unique<DescriptorBytes>(fd, audio.file);
  } else {
    target = std::make_unique<MemoryBytes>();
  }
  // The order of these objects matters: the writer uses `target`, and the callback in `sound` uses
  // the writer, so each must be declared after the one it depends on.
  AudioWriter writer(*target, audio.format, audio.file);
  ChorusSound sound(audio.stepMs, audio.format.rateHz, audio.format.channels,
                    [&](const int16_t* samples, size_t frames) { writer.Write(samples, frames); });
  RunSimulation(pair, run, sound);
  // Flush comes before Close because the samples of `sound` go through the writer, which must
  // still be open to take them.
  sound.Flush();
  writer.Close();
  // The cast holds because a negative descriptor chose MemoryBytes above. The bytes are taken
  // after Close, when the file in memory is complete.
  if (fd < 0) out.Write(static_cast<MemoryBytes&>(*target).bytes());
}

// Returns nothing when no sound is asked for. The sound's other options are then refused rather
// than ignored, so a forgotten --audio does not go unnoticed.
std::optional<AudioPlan> CheckAudio(const SimulateOptions& o, long steps, double stepMs) {
  if (o.audio.empty()) {
    for (const auto& [given, option] : {std::pair{&o.rate, "--rate"},
                                        {&o.channels, "--channels"},
                                        {&o.audioFormat, "--audio-format"}}) {
      if (!given->empty())
        throw UsageError(std::string(option) + " applies to the sound of --audio");
    }
    return std::nullopt;
  }
  AudioPlan audio;
  audio.file = o.audio;
  // The file's ending proposes the container and --audio-format overrules it: song.wav with flac
  // is written as FLAC. An unknown format name is refused even when the ending would have been
  // enough.
  std::optional<AudioContainer> container = ContainerForName(o.audio);
  if (o.audioFormat == "wav") container = AudioContainer::kWav;
  if (o.audioFormat == "flac") container = AudioContainer::kFlac;
  if (!o.audioFormat.empty() && o.audioFormat != "wav" && o.audioFormat != "flac") {
    throw UsageError("--audio-format: " + Quoted(o.audioFormat) + " is neither wav nor flac");
  }
  if (!container) {
    throw UsageError("--audio: " + Quoted(o.audio) +
                     " ends in neither .wav nor .flac: name the format with --audio-format");
  }
  audio.format.container = *container;
  audio.format.samples = AudioSamples::kPcm16;
  audio.format.rateHz =
      o.rate.empty()
          ? 48000
          : static_cast<int>(WholeOption("--rate", o.rate, kLowestRateHz, kHighestRateHz));
  audio.format.channels =
      o.channels.empty() ? 1 : static_cast<int>(WholeOption("--channels", o.channels, 1, 2));
  // Checked before the bytes are counted, which keeps that count small enough: a day at 192000 Hz
  // in stereo is 86400 * 192000 * 2 * 2 = 66355200000 bytes, far inside 64 bits. Exactly one day
  // is still accepted.
  const double seconds = static_cast<double>(steps) * stepMs / 1000;
  if (seconds > kLongestAudioS) {
    throw UsageError("--audio: " + std::to_string(steps) + " steps of the pair last " +
                     std::to_string(static_cast<long long>(seconds)) +
                     " s, more sound than the 86400 s (a day) written at most");
  }
  audio.stepMs = stepMs;
  // The frame at which the step after the last would start is the length in frames; each channel
  // adds 2 bytes per frame. So 480000 frames in stereo are 1920000 bytes.
  audio.bytes = StepStartFrame(steps, stepMs, audio.format.rateHz) * audio.format.channels * 2;
  // Applies to WAV alone, whose header stores sizes in 32 bits.
  if (*container == AudioContainer::kWav && audio.bytes > kWavMostDataBytes) {
    throw UsageError("--audio: " + std::to_string(audio.bytes / (1024 * 1024)) +
                     " MiB of sound is more than a WAV file holds (4 GiB); write .flac");
  }
  return audio;
}

int RunSimulate(const SimulateOptions& o) {
  SimRunPlan plan;
  // The number of steps comes first because the coupling schedule and the checks of the offset and
  // the sound below all need it.
  plan.steps = SimulationStepsOption(o.steps);
  plan.switches =
      MakeCouplingSchedule(SwitchStepsOption("--coupling-on-at", o.couplingOnAt),
                           SwitchStepsOption("--coupling-off-at", o.couplingOffAt), plan.steps);
  const AnimalRecord a = OscillatorOption("--a", o.a, o.animalsFile);
  const AnimalRecord b = OscillatorOption("--b", o.b, o.animalsFile);
  const OscillatorPair pair = MakePair(a, b);
  const double stepMs = SimStepMs(pair);
  if (!o.offsetB.empty()) {
    const double offsetMs = RealOption("--offset-b", o.offsetB);
    SetFirstCallOffset(plan, offsetMs, stepMs);
    // Either animal can be the late one, so the message names whichever it is. A first call at
    // exactly the last step number is accepted.
    if (plan.lateStep > plan.steps) {
      throw UsageError("--offset-b: " + Quoted(o.offsetB) + " puts " +
                       (plan.lateAnimal == 2 ? "B" : "A") + "'s first call at step " +
                       std::to_string(plan.lateStep) + ", beyond the run of " +
                       std::to_string(plan.steps) + " steps");
    }
  }
  const std::optional<AudioPlan> audio = CheckAudio(o, plan.steps, stepMs);
  // With --audio the events are written when asked for, by -o or --format.
  const bool events =
      !audio || !o.output.empty() || (o.formatOption && o.formatOption->count() > 0);
  if (audio) {
    // Without -o the events go to standard output, which is named "-" for this comparison; an
    // empty name stands for no events at all.
    RefuseSharedOutputs(
        {{"--audio", audio->file}, {"-o", events ? (o.output.empty() ? "-" : o.output) : ""}});
  }
  // Both outputs are opened before either is written, and the events are completed only once
  // the sound is, so that a failure leaves every earlier file as it was.
  std::unique_ptr<OutputFile> out, sound;
  if (events) out = std::make_unique<OutputFile>(o.output);
  if (audio) sound = std::make_unique<OutputFile>(audio->file);
  if (events) {
    // The parser admits just json and csv, so whatever is not csv is JSON.
    if (o.format == "csv") {
      WriteCsv(pair, plan, *out);
    } else {
      WriteJson(pair, plan, *out);
    }
  }
  if (audio) {
    WriteAudio(pair, plan, *audio, *sound);
    sound->Finish();
  }
  if (events) out->Finish();
  return 0;
}

}  // namespace

void RegisterSimulateCommand(CLI::App& app, int& exitCode) {
  // Shared with the callback, which runs after this function has returned; the option texts and
  // the `formatOption` pointer must still be there then.
  auto options = std::make_shared<SimulateOptions>();
  CLI::App* cmd = app.add_subcommand(
      "simulate", "Run the chorusing simulation's step rules and export calls and stimuli");
  cmd->add_option("--animals", options->animalsFile, "Animal file")->capture_default_str();
  cmd->add_option("--a", options->a, "Oscillator A: record number or periodic:MS")->required();
  cmd->add_option("--b", options->b, "Oscillator B: record number or periodic:MS")->required();
  // required() makes sure that a text was given; whether it is a number in range is found in
  // RunSimulate, whose errors RunGuarded turns into an exit code.
  cmd->add_option("--steps", options->steps, "Number of simulation steps (0..1000000000)")
      ->required();
  cmd->add_option("--coupling-on-at", options->couplingOnAt,
                  "Switch the coupling on before this step (repeatable)");
  cmd->add_option("--coupling-off-at", options->couplingOffAt,
                  "Switch the coupling off before this step (repeatable)");
  cmd->add_option("--offset-b", options->offsetB,
                  "B's first call this many ms after A's (negative: before; default 0)");
  options->formatOption = cmd->add_option("--format", options->format, "Output format")
                              ->check(CLI::IsMember({"json", "csv"}))
                              ->capture_default_str();
  cmd->add_option("-o,--output", options->output, "Output file (default: standard output)")
      ->check(OutputPath());
  cmd->add_option("--audio", options->audio,
                  "Write the chorus as sound, FILE.wav or FILE.flac (then the events only with "
                  "-o or --format)")
      ->check(OutputPath());
  cmd->add_option("--audio-format", options->audioFormat,
                  "wav or flac (default: by the ending of the --audio file's name)");
  cmd->add_option("--rate", options->rate, "Sample rate of the sound in Hz (default 48000)");
  cmd->add_option("--channels", options->channels,
                  "1: both animals mixed (default); 2: A left, B right");
  AddForceFlag(cmd);
  cmd->callback(
      [options, &exitCode] { exitCode = RunGuarded([&] { return RunSimulate(*options); }); });
}

}  // namespace chorvox::cli
