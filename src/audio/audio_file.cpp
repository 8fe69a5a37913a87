// SPDX-License-Identifier: MIT
#include "audio/audio_file.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <string_view>
#include <utility>

#include "platform/errors.h"

namespace chorvox {

// Reads and writes sound files through libsndfile, whose input and output run over an AudioBytes,
// in memory or behind a descriptor. Opening a reader or writer hands the library a VirtualFile,
// and the callbacks turn its requests into ReadAt, WriteAt and Length calls at a position kept
// there. An exception thrown in a callback is stored, so library calls that can reach the bytes
// are followed by Rethrow before their result is judged. The reader checks the header and
// announced length on opening, then treats a short read as damage. A writer has to be ended with
// Close for its last errors to be reported.
size_t MemoryBytes::ReadAt(int64_t offset, void* into, size_t count) {
  if (offset < 0 || offset >= Length()) return 0;
  const size_t n = std::min(count, bytes_.size() - static_cast<size_t>(offset));
  std::memcpy(into, bytes_.data() + offset, n);
  return n;
}

// Grows the buffer but never shortens it, so a header can be rewritten after the sound. With 100
// bytes held, 4 bytes at offset 40 leave the length at 100, while 10 bytes at offset 95 make it
// 105.
void MemoryBytes::WriteAt(int64_t offset, const void* from, size_t count) {
  const size_t at = static_cast<size_t>(offset);
  if (bytes_.size() < at + count) bytes_.resize(at + count);
  std::memcpy(bytes_.data() + at, from, count);
}

int64_t DescriptorBytes::Length() {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) ThrowIoError(name_);
  return info.st_size;
}

// Returns fewer bytes than asked only at the end of the file, since pread may deliver a request in
// pieces. Each piece continues at offset + got, and the descriptor's own file position is neither
// used nor moved.
size_t DescriptorBytes::ReadAt(int64_t offset, void* into, size_t count) {
  size_t got = 0;
  auto* at = static_cast<char*>(into);
  while (got < count) {
    const ssize_t n = ::pread(fd_, at + got, count - got, static_cast<off_t>(offset + got));
    // A signal that interrupts the call before any byte arrives is no error, so the same piece is
    // asked for again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ThrowIoError(name_);
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

void DescriptorBytes::WriteAt(int64_t offset, const void* from, size_t count) {
  size_t done = 0;
  const auto* at = static_cast<const char*>(from);
  while (done < count) {
    const ssize_t n = ::pwrite(fd_, at + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ThrowIoError(name_);
    // A write may take only part of the bytes; the next turn goes on behind them in both the
    // buffer and the file.
    done += static_cast<size_t>(n);
  }
}

namespace {

// libsndfile's view of an AudioBytes: a position of its own, and the first exception of a
// callback kept until the library call returns (none may pass through the C library).
struct VirtualFile {
  AudioBytes* bytes = nullptr;
  int64_t position = 0;
  std::exception_ptr failure;

  // The exchange empties the slot before throwing, so one failure is reported once and later
  // library calls start clean.
  void Rethrow() {
    if (failure) std::rethrow_exception(std::exchange(failure, nullptr));
  }
};

VirtualFile& Of(void* user) {
  return *static_cast<VirtualFile*>(user);
}

sf_count_t VioLength(void* user) {
  VirtualFile& f = Of(user);
  try {
    return f.bytes->Length();
  } catch (...) {
    // The first failure is kept, because later ones may merely follow from the 0 returned here.
    if (!f.failure) f.failure = std::current_exception();
    return 0;
  }
}

sf_count_t VioSeek(sf_count_t offset, int whence, void* user) {
  VirtualFile& f = Of(user);
  int64_t base = 0;
  if (whence == SEEK_CUR) base = f.position;
  if (whence == SEEK_END) base = VioLength(user);
  // A target before the start is refused with the position unchanged. A target beyond the end is
  // accepted.
  if (base + offset < 0) return -1;
  f.position = base + offset;
  return f.position;
}

sf_count_t VioRead(void* into, sf_count_t count, void* user) {
  VirtualFile& f = Of(user);
  // A negative count would turn into a huge size_t in the cast below.
  if (count <= 0) return 0;
  try {
    const size_t n = f.bytes->ReadAt(f.position, into, static_cast<size_t>(count));
    f.position += static_cast<int64_t>(n);
    return static_cast<sf_count_t>(n);
  } catch (...) {
    if (!f.failure) f.failure = std::current_exception();
    return 0;
  }
}

sf_count_t VioWrite(const void* from, sf_count_t count, void* user) {
  VirtualFile& f = Of(user);
  // After a failure nothing more is written until Rethrow has cleared it, so no later piece lands
  // behind a gap.
  if (count <= 0 || f.failure) return 0;
  try {
    f.bytes->WriteAt(f.position, from, static_cast<size_t>(count));
    f.position += count;
    return count;
  } catch (...) {
    f.failure = std::current_exception();
    return 0;
  }
}

sf_count_t VioTell(void* user) {
  return Of(user).position;
}

// The order is fixed by SF_VIRTUAL_IO: length, seek, read, write, tell.
SF_VIRTUAL_IO kVirtualIo{VioLength, VioSeek, VioRead, VioWrite, VioTell};

// Names the container and the sample encoding separately by masking the format, so a 24-bit WAV
// gives "WAV 24-bit". An encoding not listed leaves the container's name alone.
std::string FormatName(int format) {
  std::string container;
  switch (format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV:
      container = "WAV";
      break;
    case SF_FORMAT_WAVEX:
      container = "WAV";
      break;
    case SF_FORMAT_RF64:
      container = "RF64";
      break;
    case SF_FORMAT_AIFF:
      container = "AIFF";
      break;
    case SF_FORMAT_FLAC:
      container = "FLAC";
      break;
    case SF_FORMAT_OGG:
      container = "Ogg";
      break;
    default: {
      SF_FORMAT_INFO info{};
      info.format = format & SF_FORMAT_TYPEMASK;
      // sf_command returns 0 on success; a container the library cannot name is called "audio".
      container = sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &info, sizeof info) == 0 && info.name
                      ? info.name
                      : "audio";
    }
  }
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
      return container + " 8-bit";
    case SF_FORMAT_PCM_16:
      return container + " 16-bit";
    case SF_FORMAT_PCM_24:
      return container + " 24-bit";
    case SF_FORMAT_PCM_32:
      return container + " 32-bit";
    case SF_FORMAT_FLOAT:
      return container + " float";
    case SF_FORMAT_DOUBLE:
      return container + " double";
    case SF_FORMAT_VORBIS:
      return container + " Vorbis";
    case SF_FORMAT_OPUS:
      return container + " Opus";
    default:
      return container;
  }
}

// Whether libsndfile found the sound chunk of a WAV or AIFF file shorter than its header
// says: it then reads what is there without an error, and only its log tells.
bool HeaderPromisesMore(SNDFILE* file) {
  // Zeroed, so the text is empty if the library writes no log.
  char log[16384] = {};
  sf_command(file, SFC_GET_LOG_INFO, log, sizeof log);
  std::string_view text(log);
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    // Only the sound chunk's line counts: "data" in WAV, "SSND" in AIFF. A size remark on another
    // chunk's line does not refuse the file.
    const bool soundChunk = line.substr(0, 4) == "data" || line.substr(0, 4) == "SSND";
    if (soundChunk && line.find("(should be") != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

struct AudioReader::State {
  std::string name;
  int fd = -1;
  std::unique_ptr<DescriptorBytes> own;
  // The library keeps this member's address as its user pointer, so the State must stay in place;
  // the reader holds it on the heap.
  VirtualFile io;
  SNDFILE* file = nullptr;
  AudioInfo info;
  int format = 0;
  int64_t position = 0;
  ~State() {
    // The library's handle goes first, while the descriptor its callbacks use is still open.
    if (file) sf_close(file);
    if (fd >= 0) ::close(fd);
  }
  [[noreturn]] void Fail(const std::string& what) const {
    throw AudioFileError(name + ": " + what);
  }
  void Open(AudioBytes& bytes) {
    io.bytes = &bytes;
    SF_INFO sf{};
    file = sf_open_virtual(&kVirtualIo, SFM_READ, &sf, &io);
    // Before the null check, so that a failed disk read is reported as such and not as an unknown
    // format.
    io.Rethrow();
    if (!file) {
      const std::string why = sf_strerror(nullptr);
      // The first letter and the end of the word are left out, so either capitalisation and
      // spelling matches.
      if (why.find("ormat not recogni") != std::string::npos ||
          why.find("ile is empty") != std::string::npos) {
        Fail("not an audio file (WAV, FLAC, Ogg/Vorbis, AIFF, ...)");
      }
      Fail("not an audio file that can be read: " + why);
    }
    if (sf.channels <= 0 || sf.samplerate <= 0) Fail("no channels or no sample rate");
    // The largest count is libsndfile's mark for an unknown length; Seek and Read need a real one
    // as their limit.
    if (sf.frames == std::numeric_limits<sf_count_t>::max() || sf.frames < 0) {
      Fail("damaged or truncated: its length cannot be told");
    }
    if (HeaderPromisesMore(file))
      Fail("truncated: the file ends before the sound its header announces");
    info.rateHz = sf.samplerate;
    info.channels = sf.channels;
    info.frames = sf.frames;
    info.format = FormatName(sf.format);
    format = sf.format;
  }
};

AudioReader::AudioReader(const std::string& path) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.name = path;
  // Not blocking: opening a FIFO would otherwise wait for a writer before it can be refused.
  do {
    s.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (s.fd < 0 && errno == EINTR);
  if (s.fd < 0) ThrowIoError(path);
  struct stat info {};
  if (::fstat(s.fd, &info) != 0) ThrowIoError(path);
  // Opening a directory for reading succeeds, so it has to be refused here.
  if (S_ISDIR(info.st_mode)) ThrowIoError(path, EISDIR);
  if (!S_ISREG(info.st_mode)) s.Fail("not a regular file");
  s.own = std::make_unique<DescriptorBytes>(s.fd, path);
  s.Open(*s.own);
}

// Only a pointer to the bytes is kept, so they must outlive the reader.
AudioReader::AudioReader(AudioBytes& bytes, const std::string& name)
    : state_(std::make_unique<State>()) {
  state_->name = name;
  state_->Open(bytes);
}

AudioReader::~AudioReader() = default;

const AudioInfo& AudioReader::Info() const {
  return state_->info;
}

void AudioReader::Seek(int64_t frame) {
  State& s = *state_;
  frame = std::clamp<int64_t>(frame, 0, s.info.frames);
  // Seeking to the current frame, such as 0 on a new reader, makes no library call.
  if (frame == s.position) return;
  const sf_count_t at = sf_seek(s.file, frame, SEEK_SET);
  s.io.Rethrow();
  if (at != frame) s.Fail("cannot be read from " + std::to_string(frame) + " frames on");
  s.position = frame;
}

size_t AudioReader::Read(float* into, size_t frames) {
  State& s = *state_;
  const int64_t left = s.info.frames - s.position;
  // Cut to the frames left, so any shorter result below is damage and not the normal end. With
  // 1000 frames, position 900 and 4093 asked for, 100 are wanted; if 60 come, the message says 960
  // of 1000.
  const auto want = static_cast<sf_count_t>(std::min<int64_t>(left, static_cast<int64_t>(frames)));
  if (want <= 0) return 0;
  const sf_count_t got = sf_readf_float(s.file, into, want);
  s.io.Rethrow();
  if (got < want) {
    const int error = sf_error(s.file);
    const int64_t reached = s.position + std::max<sf_count_t>(got, 0);
    s.Fail((error != SF_ERR_NO_ERROR ? std::string("damaged (") + sf_strerror(s.file) + ")"
                                     : std::string("truncated")) +
           ": the sound breaks off after " + std::to_string(reached) + " of " +
           std::to_string(s.info.frames) + " frames");
  }
  s.position += got;
  // A float file may hold samples that are no number (a damaged file): they read as silence.
  if ((s.format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT ||
      (s.format & SF_FORMAT_SUBMASK) == SF_FORMAT_DOUBLE) {
    // Samples are interleaved: 100 frames of 2 channels are 200 values.
    const size_t n = static_cast<size_t>(got) * static_cast<size_t>(s.info.channels);
    for (size_t i = 0; i < n; ++i) {
      if (!std::isfinite(into[i])) into[i] = 0;
    }
  }
  return static_cast<size_t>(got);
}

std::optional<AudioContainer> ContainerForName(const std::string& name) {
  std::string lower;
  for (const char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const auto endsWith = [&](std::string_view end) {
    // Strictly longer, so a name that is just ".wav" has no container, while "Song.WAV" is a WAV
    // file.
    return lower.size() > end.size() &&
           lower.compare(lower.size() - end.size(), end.size(), end) == 0;
  };
  if (endsWith(".wav")) return AudioContainer::kWav;
  if (endsWith(".flac")) return AudioContainer::kFlac;
  return std::nullopt;
}

struct AudioWriter::State {
  std::string name;
  VirtualFile io;
  SNDFILE* file = nullptr;
  ~State() {
    // Errors of this close are lost, since a destructor cannot report them; Close does.
    if (file) sf_close(file);
  }
  void Check(sf_count_t written, size_t frames) {
    // The stored exception names the real cause, so it comes before the library's message about a
    // short count.
    io.Rethrow();
    if (written != static_cast<sf_count_t>(frames)) {
      throw AudioFileError(name + ": " + sf_strerror(file));
    }
  }
};

AudioWriter::AudioWriter(AudioBytes& bytes, const AudioFormat& format, const std::string& name)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.name = name;
  s.io.bytes = &bytes;
  const bool flac = format.container == AudioContainer::kFlac;
  int samples = SF_FORMAT_PCM_16;
  switch (format.samples) {
    case AudioSamples::kUnsigned8:
      // FLAC holds signed samples and 8-bit WAV unsigned ones, so the same choice needs two
      // encodings.
      samples = flac ? SF_FORMAT_PCM_S8 : SF_FORMAT_PCM_U8;
      break;
    case AudioSamples::kPcm16:
      samples = SF_FORMAT_PCM_16;
      break;
    case AudioSamples::kPcm24:
      samples = SF_FORMAT_PCM_24;
      break;
    case AudioSamples::kFloat:
      samples = SF_FORMAT_FLOAT;
      break;
  }
  SF_INFO sf{};
  sf.samplerate = format.rateHz;
  sf.channels = format.channels;
  sf.format = (flac ? SF_FORMAT_FLAC : SF_FORMAT_WAV) | samples;
  // Checked before opening, so a refused combination, such as float samples in FLAC, leaves the
  // bytes untouched.
  if (!sf_format_check(&sf)) {
    throw AudioFileError(name + ": " + FormatName(sf.format) + " at " +
                         std::to_string(format.rateHz) + " Hz, " + std::to_string(format.channels) +
                         " channels cannot be written");
  }
  s.file = sf_open_virtual(&kVirtualIo, SFM_WRITE, &sf, &s.io);
  s.io.Rethrow();
  if (!s.file) throw AudioFileError(name + ": " + sf_strerror(nullptr));
  // Floats beyond full scale are clipped, not wrapped round.
  sf_command(s.file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

AudioWriter::~AudioWriter() = default;

void AudioWriter::Write(const int16_t* samples, size_t frames) {
  State& s = *state_;
  s.Check(sf_writef_short(s.file, samples, static_cast<sf_count_t>(frames)), frames);
}

void AudioWriter::Write(const float* samples, size_t frames) {
  State& s = *state_;
  s.Check(sf_writef_float(s.file, samples, static_cast<sf_count_t>(frames)), frames);
}

// Closing lets the library finish the file through the callbacks, so failures can still appear
// here. A second call does nothing, and no Write may follow.
void AudioWriter::Close() {
  State& s = *state_;
  if (!s.file) return;
  const int error = sf_close(s.file);
  // Cleared before anything can throw, so the destructor does not close the handle again.
  s.file = nullptr;
  s.io.Rethrow();
  if (error != 0) throw AudioFileError(s.name + ": " + sf_error_number(error));
}

}  // namespace chorvox
