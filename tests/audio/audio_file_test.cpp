// SPDX-License-Identifier: MIT
// Audio files written and read back through the audio layer, and the files it refuses.
#include "audio/audio_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <limits>
#include <string>

#include "platform/errors.h"
#include "support/recordings.h"
#include "support/scratch_dir.h"

namespace chorvox {
namespace {

using testing::Sound;

// A sound that uses every sample: a sine in each channel, of its own frequency, near full
// scale.
Sound TestSound(int rateHz, int channels, double seconds) {
  Sound s = testing::Silence(seconds, rateHz, channels);
  for (int c = 0; c < channels; ++c) {
    // The tones are 443.5 Hz in channel 0 and 883.5 Hz in channel 1, so channels swapped or mixed
    // on the way would show. The peak of 0.9 stays clear of clipping.
    testing::AddSine(s, c, 0, seconds * 1000, 440 * (c + 1) + 3.5, 0.9);
  }
  return s;
}

struct FormatCase {
  AudioContainer container;
  AudioSamples samples;
  const char* name;  // as the reader tells it
  // One step of the integer formats, so a sample may be rounded either way but not land two steps
  // off: in 16 bits it may come back about 0.00003 away.
  double tolerance;  // of a sample, full scale 1
};

TEST(AudioFile, EveryFormatRateAndChannelCountReadsBackWhatWasWritten) {
  const FormatCase formats[] = {
      {AudioContainer::kWav, AudioSamples::kUnsigned8, "WAV 8-bit", 1.0 / 128},
      {AudioContainer::kWav, AudioSamples::kPcm16, "WAV 16-bit", 1.0 / 32768},
      {AudioContainer::kWav, AudioSamples::kPcm24, "WAV 24-bit", 1.0 / 8388608},
      {AudioContainer::kWav, AudioSamples::kFloat, "WAV float", 1e-7},
      {AudioContainer::kFlac, AudioSamples::kPcm16, "FLAC 16-bit", 1.0 / 32768},
      {AudioContainer::kFlac, AudioSamples::kPcm24, "FLAC 24-bit", 1.0 / 8388608},
  };
  for (const FormatCase& f : formats) {
    for (const int rate : {44100, 96000}) {
      for (const int channels : {1, 2}) {
        SCOPED_TRACE(std::string(f.name) + " " + std::to_string(rate) + " Hz, " +
                     std::to_string(channels) + " channels");
        const Sound sound = TestSound(rate, channels, 0.25);
        MemoryBytes bytes(testing::EncodeSound(sound, f.container, f.samples));
        AudioReader reader(bytes, "sound");
        EXPECT_EQ(reader.Info().rateHz, rate);
        EXPECT_EQ(reader.Info().channels, channels);
        ASSERT_EQ(reader.Info().frames, static_cast<int64_t>(sound.Frames()));
        EXPECT_EQ(reader.Info().format, f.name);
        // Blocks of an odd size that does not divide the sound.
        std::vector<float> back(sound.samples.size());
        size_t at = 0;
        // Read counts frames while the buffer counts samples, hence the offset of at times
        // channels. At 44100 Hz the 11025 frames make fourteen blocks of 777 and one of 147. The
        // buffer has no room to spare, so the last requests rely on Read stopping where the sound
        // ends.
        for (size_t n; (n = reader.Read(back.data() + at * channels, 777)) > 0;) at += n;
        ASSERT_EQ(at, sound.Frames());
        double worst = 0;
        for (size_t i = 0; i < back.size(); ++i) {
          worst = std::max(worst, std::fabs(static_cast<double>(back[i]) - sound.samples[i]));
        }
        EXPECT_LE(worst, f.tolerance);
      }
    }
  }
}

TEST(AudioFile, FloatSamplesThatAreNoNumberReadAsSilence) {
  Sound sound = testing::Silence(0.01, 8000, 1);
  sound.samples[3] = std::numeric_limits<float>::quiet_NaN();
  sound.samples[5] = std::numeric_limits<float>::infinity();
  // 0.5 is exact in a float, so it must come back unchanged, which shows that only the samples
  // that are no number are replaced.
  sound.samples[7] = 0.5f;
  MemoryBytes bytes;
  AudioWriter writer(bytes, AudioFormat{AudioContainer::kWav, AudioSamples::kFloat, 8000, 1},
                     "nan.wav");
  writer.Write(sound.samples.data(), sound.Frames());
  writer.Close();
  AudioReader reader(bytes, "nan.wav");
  std::vector<float> back(sound.Frames());
  ASSERT_EQ(reader.Read(back.data(), back.size()), back.size());
  EXPECT_EQ(back[3], 0.0f);
  EXPECT_EQ(back[5], 0.0f);
  EXPECT_EQ(back[7], 0.5f);
}

TEST(AudioFile, SeekReadsOnFromTheFrameAskedFor) {
  const Sound sound = TestSound(48000, 2, 0.5);
  MemoryBytes bytes(testing::EncodeSound(sound, AudioContainer::kFlac, AudioSamples::kPcm16));
  AudioReader reader(bytes, "sound");
  // Forward, back to the start, then close to the end: of 24000 frames, 23998 leaves exactly the
  // two that are read.
  for (const int64_t frame : {int64_t{12345}, int64_t{0}, int64_t{23998}}) {
    reader.Seek(frame);
    float got[4];
    ASSERT_EQ(reader.Read(got, 2), 2u);
    for (size_t i = 0; i < 4; ++i) {
      // Samples are interleaved, so frame 12345 starts at sample 24690, and the four values are
      // its two channels and those of the next frame.
      EXPECT_NEAR(got[i], sound.samples[static_cast<size_t>(frame) * 2 + i], 1.0 / 32768);
    }
  }
  // The frame count itself is a valid target, one past the last frame, and reading there gives 0
  // frames and no error.
  reader.Seek(sound.Frames());
  float none[2];
  EXPECT_EQ(reader.Read(none, 1), 0u);
}

// Returns the message of the AudioFileError that a file raises, or an empty string if it reads to
// its end. The whole file is read because damage may show only while decoding and not on opening.
// Other exceptions pass through and fail the test.
std::string WhatFails(const std::string& bytes) {
  try {
    MemoryBytes b(bytes);
    AudioReader reader(b, "rec.wav");
    std::vector<float> block(4096 * 2);
    while (reader.Read(block.data(), 4096) > 0) {
    }
  } catch (const AudioFileError& e) {
    return e.what();
  }
  return "";
}

TEST(AudioFile, FilesThatAreNoSoundOrBreakOffAreRefusedByName) {
  const std::string wav =
      testing::EncodeSound(TestSound(48000, 2, 1), AudioContainer::kWav, AudioSamples::kPcm16);
  const std::string flac =
      testing::EncodeSound(TestSound(48000, 2, 1), AudioContainer::kFlac, AudioSamples::kPcm16);
  struct Case {
    const char* what;
    std::string bytes;
    std::string message;
  } cases[] = {
      {"text", "stimulusMs,nextCallMs\n,1740\n", "rec.wav: not an audio file"},
      {"nothing", "", "rec.wav: not an audio file"},
      {"a truncated WAV", wav.substr(0, wav.size() / 2), "rec.wav: truncated"},
      {"a truncated FLAC", flac.substr(0, flac.size() / 3), "rec.wav: "},
      {"a WAV header alone", wav.substr(0, 44), "rec.wav: truncated"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string message = WhatFails(c.bytes);
    // rfind from position 0 gives 0 only if the message begins with the expected text. An accepted
    // file gives an empty message, for which rfind returns npos, so it fails too.
    EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
  }
  // The truncated FLAC says how far its sound went.
  EXPECT_NE(WhatFails(flac.substr(0, flac.size() / 3)).find("of 48000 frames"), std::string::npos);
}

TEST(AudioFile, PathsThatAreNoRegularFileAreRefused) {
  testing::ScratchDir dir(false);
  const auto errnoOf = [](const std::string& path) {
    try {
      AudioReader reader(path);
    } catch (const IoError& e) {
      return e.errorNumber();
    }
    return 0;
  };
  EXPECT_EQ(errnoOf("missing.wav"), ENOENT);
  std::filesystem::create_directory("folder.wav");
  EXPECT_EQ(errnoOf("folder.wav"), EISDIR);
  ASSERT_EQ(::mkfifo("pipe.wav", 0600), 0);
  try {
    // Nothing writes to this pipe, and a plain blocking open for reading would wait for a writer
    // without end, so the reader has to refuse it without waiting.
    AudioReader reader("pipe.wav");
    ADD_FAILURE() << "a FIFO was read";
  } catch (const AudioFileError& e) {
    EXPECT_STREQ(e.what(), "pipe.wav: not a regular file");
  }
}

// Bytes that take nothing: a full disk.
class FullBytes : public AudioBytes {
 public:
  int64_t Length() override { return 0; }
  size_t ReadAt(int64_t, void*, size_t) override { return 0; }
  void WriteAt(int64_t, const void*, size_t) override { ThrowIoError("out.wav", ENOSPC); }
};

TEST(AudioFile, AWriterThatCannotWriteSaysSoWithTheSystemsError) {
  FullBytes full;
  int error = 0;
  try {
    // Construction, Write and Close are all inside the try, since buffering decides which of them
    // first reaches WriteAt. If Write throws, the writer is destroyed while the exception is in
    // flight, so its destructor must not throw as well or the program ends.
    AudioWriter writer(full, AudioFormat{}, "out.wav");
    const std::vector<int16_t> samples(48000, 1000);
    writer.Write(samples.data(), samples.size());
    writer.Close();
  } catch (const IoError& e) {
    error = e.errorNumber();
  }
  EXPECT_EQ(error, ENOSPC);
}

TEST(AudioFile, ContainersAreChosenByTheFilesEnding) {
  EXPECT_EQ(ContainerForName("duet.wav"), AudioContainer::kWav);
  EXPECT_EQ(ContainerForName("DUET.WAV"), AudioContainer::kWav);
  EXPECT_EQ(ContainerForName("a/b.Flac"), AudioContainer::kFlac);
  EXPECT_EQ(ContainerForName("duet.ogg"), std::nullopt);
  // An ending needs a name before it: a bare .wav has none, and wav without a dot is only a name.
  EXPECT_EQ(ContainerForName(".wav"), std::nullopt);
  EXPECT_EQ(ContainerForName("wav"), std::nullopt);
}

}  // namespace
}  // namespace chorvox
