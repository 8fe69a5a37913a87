// SPDX-License-Identifier: MIT
#pragma once
// Audio files: WAV, FLAC, Ogg/Vorbis, AIFF and the other formats libsndfile reads, at any
// sample rate. A reader hands out blocks of frames, so that a recording of any length needs
// the same memory; a writer encodes into a seekable byte store (memory, or the descriptor of
// a file being made), never straight into a target file.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace chorvox {

// A file that is no audio, or one that breaks off: the message names the file.
struct AudioFileError : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

// Bytes an audio file is read from or written to, addressed by offset.
class AudioBytes {
 public:
  virtual ~AudioBytes() = default;
  virtual int64_t Length() = 0;
  // Up to `count` bytes from `offset`, fewer only where the bytes end; throws IoError.
  virtual size_t ReadAt(int64_t offset, void* into, size_t count) = 0;
  // Throws IoError (a full disk, say).
  virtual void WriteAt(int64_t offset, const void* from, size_t count) = 0;
};

// Bytes held in memory.
class MemoryBytes : public AudioBytes {
 public:
  MemoryBytes() = default;
  explicit MemoryBytes(std::string bytes) : bytes_(std::move(bytes)) {}
  const std::string& bytes() const { return bytes_; }
  int64_t Length() override { return static_cast<int64_t>(bytes_.size()); }
  size_t ReadAt(int64_t offset, void* into, size_t count) override;
  void WriteAt(int64_t offset, const void* from, size_t count) override;

 private:
  std::string bytes_;
};

// Bytes of an open file descriptor, read and written by position; `name` for messages. The
// descriptor stays the caller's.
class DescriptorBytes : public AudioBytes {
 public:
  DescriptorBytes(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  int64_t Length() override;
  size_t ReadAt(int64_t offset, void* into, size_t count) override;
  void WriteAt(int64_t offset, const void* from, size_t count) override;

 private:
  int fd_;
  std::string name_;
};

struct AudioInfo {
  int rateHz = 0;
  int channels = 0;
  int64_t frames = 0;
  std::string format;  // "WAV 16-bit", "FLAC 24-bit", ...
  double Seconds() const { return rateHz > 0 ? static_cast<double>(frames) / rateHz : 0.0; }
};

class AudioReader {
 public:
  // The regular file at `path`. Throws IoError when it cannot be opened or read, and
  // AudioFileError when it is no regular file, no audio, or its header promises more sound
  // than it holds.
  explicit AudioReader(const std::string& path);
  // Bytes held by the caller for the reader's lifetime; `name` names them in messages.
  AudioReader(AudioBytes& bytes, const std::string& name);
  ~AudioReader();
  AudioReader(const AudioReader&) = delete;
  AudioReader& operator=(const AudioReader&) = delete;

  const AudioInfo& Info() const;
  // The next Read starts at this frame (0..frames).
  void Seek(int64_t frame);
  // Up to `frames` frames into `into` (frames x channels floats, interleaved, full scale
  // +-1; a sample of a float file that is no finite number reads as 0); 0 once the sound has
  // ended. Throws AudioFileError when the sound ends before the
  // frames the header gives, or cannot be decoded.
  size_t Read(float* into, size_t frames);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

enum class AudioContainer { kWav, kFlac };
enum class AudioSamples { kUnsigned8, kPcm16, kPcm24, kFloat };

struct AudioFormat {
  AudioContainer container = AudioContainer::kWav;
  AudioSamples samples = AudioSamples::kPcm16;
  int rateHz = 48000;
  int channels = 1;
};

// The container a file name asks for by its ending, .wav or .flac in any case; none else.
std::optional<AudioContainer> ContainerForName(const std::string& name);

// The most bytes of sound a WAV file can hold (its sizes are 32-bit), less room for the
// header.
inline constexpr int64_t kWavMostDataBytes = 0xFFFFFFFFLL - 1024;

class AudioWriter {
 public:
  // Throws AudioFileError when the format cannot be written (FLAC of float samples, a rate
  // out of the container's range), IoError when the bytes cannot be written.
  AudioWriter(AudioBytes& bytes, const AudioFormat& format, const std::string& name);
  ~AudioWriter();
  AudioWriter(const AudioWriter&) = delete;
  AudioWriter& operator=(const AudioWriter&) = delete;

  // `frames` frames, interleaved; floats are clipped to full scale.
  void Write(const int16_t* samples, size_t frames);
  void Write(const float* samples, size_t frames);
  // Completes the file (its header); throws as the constructor does.
  void Close();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace chorvox
