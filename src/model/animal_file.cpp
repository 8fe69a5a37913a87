#include "model/animal_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>

#include "platform/errors.h"
#include "shell/text_utils.h"

namespace chorvox {
namespace {

constexpr int kFractionBits = 39;
constexpr int kExponentBias = 129;

// The animal table's window on the screen and its inner size.
constexpr int kTableX1 = 15, kTableY1 = 7, kTableX2 = 65, kTableY2 = 21;
constexpr int kTableW = 50, kTableH = 15;
constexpr int kVisibleRows = 11;
constexpr size_t kRowColumns = 45;  // a row runs from column 4 to column 48

// Code page 437 frame characters.
constexpr uint8_t kDoubleH = 205, kSingleH = 196, kDoubleV = 186, kSingleV = 179;
constexpr uint8_t kTopLeft = 201, kTopRight = 187, kBottomRight = 188, kBottomLeft = 200;
constexpr uint8_t kTeeLeft = 199, kTeeRight = 182, kTeeTop = 209, kCross = 197;

std::string ReadText(const uint8_t* bytes) {
  const int length = std::min<int>(bytes[0], 3);
  return std::string(reinterpret_cast<const char*>(bytes + 1), static_cast<size_t>(length));
}

void WriteText(const std::string& text, uint8_t* bytes) {
  const size_t length = std::min<size_t>(text.size(), 3);
  bytes[0] = static_cast<uint8_t>(length);
  for (size_t i = 0; i < length; ++i) bytes[1 + i] = static_cast<uint8_t>(text[i]);
}

void PutChar(Platform& p, int x, int y, uint8_t c) {
  p.text.GotoXY(x, y);
  p.text.WriteChar(c);
}

void SelectTableWindow(Platform& p) {
  p.text.SetWindow(kTableX1, kTableY1, kTableX2, kTableY2);
}

// Reads one key; an extended key comes back as its scan code plus 256.
int ReadKeyCode(Platform& p) {
  const int c = p.device.ReadKey();
  if (c != 0) return c;
  return 256 + p.device.ReadKey();
}

// Shown in the table's window when the file holds no animal that can be taken; waits for a
// key.
void ShowNoAnimals(Platform& p, const std::string& first, const std::string& second) {
  p.text.SetTextColor(15);
  p.text.SetTextBackground(1);
  const std::string lines[] = {first, second, "", "Press any key"};
  int row = 6;
  for (const std::string& line : lines) {
    p.text.GotoXY(static_cast<int>(kTableW + 1 - line.size()) / 2 + 1, row++);
    p.text.Write(line);
  }
  ReadKeyCode(p);
}

}  // namespace

double DecodeReal6(const uint8_t* bytes) {
  const int exponent = bytes[0];
  if (exponent == 0) return 0.0;
  uint64_t fraction = 0;
  for (int i = 4; i >= 1; --i) fraction = (fraction << 8) | bytes[i];
  fraction |= static_cast<uint64_t>(bytes[5] & 0x7F) << 32;
  const double mantissa = 1.0 + std::ldexp(static_cast<double>(fraction), -kFractionBits);
  const double value = std::ldexp(mantissa, exponent - kExponentBias);
  return (bytes[5] & 0x80) ? -value : value;
}

bool EncodeReal6(double value, uint8_t* bytes) {
  std::fill(bytes, bytes + 6, uint8_t{0});
  if (!std::isfinite(value)) return false;
  if (value == 0.0) return true;
  const bool negative = value < 0;
  const double magnitude = std::fabs(value);
  int e2 = 0;
  const double m = std::frexp(magnitude, &e2);  // magnitude = m 2^e2, 0.5 <= m < 1
  int exponent = e2 - 1 + kExponentBias;
  // 2m - 1 in [0, 1) scaled to the 39-bit fraction, rounded half to even.
  double fraction = std::nearbyint(std::ldexp(2.0 * m - 1.0, kFractionBits));
  if (fraction >= std::ldexp(1.0, kFractionBits)) {
    fraction = 0;
    ++exponent;
  }
  if (exponent > 255) return false;
  if (exponent < 1) {
    // Below the smallest magnitude 2^-128 (there are no subnormals): the nearer of 0 and it.
    if (magnitude < std::ldexp(1.0, -kExponentBias)) return true;
    exponent = 1;
    fraction = 0;
  }
  const auto f = static_cast<uint64_t>(fraction);
  bytes[0] = static_cast<uint8_t>(exponent);
  for (int i = 1; i <= 4; ++i) bytes[i] = static_cast<uint8_t>(f >> (8 * (i - 1)));
  bytes[5] = static_cast<uint8_t>(((f >> 32) & 0x7F) | (negative ? 0x80 : 0));
  return true;
}

AnimalRecord DecodeAnimalRecord(const uint8_t* bytes) {
  AnimalRecord animal;
  animal.number = ReadText(bytes);
  animal.intensity = ReadText(bytes + 4);
  animal.cycleLength = static_cast<uint16_t>(bytes[8] | (bytes[9] << 8));
  animal.discontinuity = DecodeReal6(bytes + 10);
  for (int k = 0; k < 4; ++k) {
    animal.prcBefore[static_cast<size_t>(k)] = DecodeReal6(bytes + 16 + 6 * k);
    animal.prcAfter[static_cast<size_t>(k)] = DecodeReal6(bytes + 40 + 6 * k);
  }
  return animal;
}

void EncodeAnimalRecord(const AnimalRecord& animal, uint8_t* bytes) {
  std::fill(bytes, bytes + kAnimalRecordBytes, uint8_t{0});
  WriteText(animal.number, bytes);
  WriteText(animal.intensity, bytes + 4);
  bytes[8] = static_cast<uint8_t>(animal.cycleLength & 0xFF);
  bytes[9] = static_cast<uint8_t>(animal.cycleLength >> 8);
  EncodeReal6(animal.discontinuity, bytes + 10);
  for (int k = 0; k < 4; ++k) {
    EncodeReal6(animal.prcBefore[static_cast<size_t>(k)], bytes + 16 + 6 * k);
    EncodeReal6(animal.prcAfter[static_cast<size_t>(k)], bytes + 40 + 6 * k);
  }
}

int ReadAnimalFile(const std::string& path, AnimalTable& animals) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) ThrowIoError(path);
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    ::close(fd);
    ThrowIoError(path, error);
  }
  if (S_ISDIR(info.st_mode)) {
    ::close(fd);
    ThrowIoError(path, EISDIR);
  }
  const long long inFile = static_cast<long long>(info.st_size) / kAnimalRecordBytes;
  const int toRead = static_cast<int>(std::min<long long>(inFile, kMaxAnimals));
  uint8_t buffer[kMaxAnimals * kAnimalRecordBytes];
  const size_t wanted = static_cast<size_t>(toRead) * kAnimalRecordBytes;
  size_t got = 0;
  while (got < wanted) {
    const ssize_t n = ::read(fd, buffer + got, wanted - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      ThrowIoError(path, error);
    }
    if (n == 0) break;  // the file shrank while being read
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  const int records = static_cast<int>(got / kAnimalRecordBytes);
  for (int n = 1; n <= records; ++n) {
    animals[static_cast<size_t>(n)] = DecodeAnimalRecord(buffer + (n - 1) * kAnimalRecordBytes);
  }
  return records < toRead ? records : static_cast<int>(std::min<long long>(inFile, INT_MAX));
}

std::string AnimalProblem(const AnimalRecord& animal) {
  // An empty number stands for "no animal chosen"; such a record cannot be told from none.
  if (animal.number.empty()) return "no number";
  if (animal.cycleLength == 0) return "cycle length 0";
  if (animal.cycleLength > 32767) return "cycle length above 32767 ms";
  if (!std::isfinite(animal.discontinuity)) return "discontinuity not a finite number";
  for (size_t k = 0; k < 4; ++k) {
    for (const char name : {'a', 'b'}) {
      const double c = name == 'a' ? animal.prcBefore[k] : animal.prcAfter[k];
      if (std::isfinite(c)) continue;
      std::string problem(1, name);
      problem += static_cast<char>('0' + k);
      problem += " not a finite number";
      return problem;
    }
  }
  return {};
}

std::string PairProblem(const AnimalRecord& a, const AnimalRecord& b) {
  if (std::string problem = AnimalProblem(a); !problem.empty()) return "A: " + problem;
  if (std::string problem = AnimalProblem(b); !problem.empty()) return "B: " + problem;
  const int shorter = std::min(a.cycleLength, b.cycleLength);
  const int longer = std::max(a.cycleLength, b.cycleLength);
  const double ratio = static_cast<double>(shorter) / longer;
  if (Nearest(ratio * kMaxPhaseSteps) < 1) {
    return "cycle of " + std::to_string(shorter) + " ms under 1/400 of " + std::to_string(longer) +
           " ms";
  }
  return {};
}

void DrawAnimalTable(Platform& p) {
  SelectTableWindow(p);
  p.text.SetTextColor(15);
  p.text.SetTextBackground(1);
  p.text.ClearScreen();
  const int w = kTableW, h = kTableH;
  for (int x = 3; x <= w; ++x) {
    PutChar(p, x, 1, kDoubleH);
    PutChar(p, x, h, kDoubleH);
    PutChar(p, x, 3, kSingleH);
  }
  for (int y = 2; y <= h; ++y) {
    PutChar(p, 2, y, kDoubleV);
    PutChar(p, w, y, kDoubleV);
  }
  PutChar(p, 2, 1, kTopLeft);
  PutChar(p, w, 1, kTopRight);
  PutChar(p, w, h, kBottomRight);
  PutChar(p, 2, h, kBottomLeft);
  PutChar(p, 2, 3, kTeeLeft);
  PutChar(p, w, 3, kTeeRight);
  for (int x : {9, 19, 29, 39}) {
    PutChar(p, x, 1, kTeeTop);
    PutChar(p, x, 2, kSingleV);
    PutChar(p, x, 3, kCross);
  }
  const std::pair<int, const char*> heads[] = {
      {12, "Animal"}, {21, "Intens."}, {31, "Length"}, {42, "Discont"}};
  for (const auto& [x, head] : heads) {
    p.text.GotoXY(x, 2);
    p.text.Write(head);
  }
}

void DrawAnimalRows(Platform& p, const AnimalTable& animals, int first, int selected, int count) {
  SelectTableWindow(p);
  const int visible = std::min(count, kVisibleRows);
  const std::string bar(1, static_cast<char>(kSingleV));
  for (int i = first; i <= first + visible - 1; ++i) {
    if (i < 1 || i > kMaxAnimals) continue;
    const AnimalRecord& animal = animals[static_cast<size_t>(i)];
    if (i == selected) {
      p.text.SetTextColor(0);
      p.text.SetTextBackground(3);
    } else {
      p.text.SetTextColor(15);
      p.text.SetTextBackground(1);
    }
    std::string line(1, ' ');
    for (const std::string& part :
         {FormatInt(i, 3), std::string(" "), bar, std::string(3, ' '), PadLeft(animal.number, 3),
          std::string(3, ' '), bar, std::string(3, ' '), PadLeft(animal.intensity, 3),
          std::string(3, ' '), bar, std::string(3, ' '), FormatInt(animal.cycleLength, 4),
          std::string(2, ' '), bar, std::string(2, ' '), FormatReal(animal.discontinuity, 6, 4),
          std::string(" ")}) {
      line += part;
    }
    // Values too wide for their columns must not run over the frame or scroll the window.
    if (line.size() > kRowColumns) line.resize(kRowColumns);
    p.text.GotoXY(4, i - first + 4);
    p.text.Write(line);
  }
}

int ChooseAnimalRow(Platform& p, const AnimalTable& animals, int count) {
  count = std::min(count, kMaxAnimals);
  if (count < 1) return 0;
  int selected = 1, first = 1;
  DrawAnimalRows(p, animals, first, selected, count);
  for (;;) {
    const int key = ReadKeyCode(p);
    bool redraw = true;
    switch (key) {
      case 13:
        // A record the model cannot compute with is not taken.
        if (AnimalProblem(animals[static_cast<size_t>(selected)]).empty()) return selected;
        Beep(p);
        redraw = false;
        break;
      case 256 + 72:  // Up
        if (selected > 1) {
          --selected;
          if (selected < first) --first;
        }
        break;
      case 256 + 80:  // Down
        if (selected < count) {
          ++selected;
          if (selected >= first + kVisibleRows) ++first;
        }
        break;
      case 256 + 73:  // PgUp
        first = first > kVisibleRows ? first - kVisibleRows : 1;
        selected = std::max(selected - kVisibleRows, 1);
        break;
      case 256 + 81:  // PgDn
        if (count > kVisibleRows) {
          first = first < count - 2 * kVisibleRows ? first + kVisibleRows : count - 10;
          selected = std::min(selected + kVisibleRows, count);
        } else {
          selected = count;
        }
        break;
      default:
        Beep(p);
        redraw = key >= 256;
        break;
    }
    if (redraw) DrawAnimalRows(p, animals, first, selected, count);
  }
}

void LoadAndChooseAnimal(Platform& p, const std::string& fileName, AnimalRecord& animal) {
  DrawAnimalTable(p);
  AnimalTable animals{};
  const int count = std::min(ReadAnimalFile(fileName, animals), kMaxAnimals);
  int usable = 0;
  for (int n = 1; n <= count; ++n) usable += AnimalProblem(animals[static_cast<size_t>(n)]).empty();
  if (count < 1) {
    ShowNoAnimals(p, "No animals in " + fileName + ":", "the file holds no 64-byte record.");
  } else if (usable == 0) {
    // Without this the table could not be left: Enter refuses every record.
    ShowNoAnimals(p, "No usable animals in " + fileName + ":",
                  "no record has values the model can use.");
  } else {
    animal = animals[static_cast<size_t>(ChooseAnimalRow(p, animals, count))];
  }
  SelectTableWindow(p);
  p.text.ClearScreen();
}

}  // namespace chorvox
