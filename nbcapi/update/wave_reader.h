// The RIFF/WAVE walk in front of the music-on-hold conversion: finds the
// "fmt ", "data" and "fact" chunks and asks the user about the two kinds of
// damage the device's tools always asked about.
//
// RIFF layout (little-endian sizes):
//   "RIFF" <size> "WAVE" then chunks: <4-byte id> <size> <data, padded to even>
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace nb {

// Asks a Yes/No question: caption, text, message-box flags; returns the
// answer code (kIdYes, kIdNo of messages.h). An empty function answers No.
using WaveAskFn =
    std::function<int(const std::string& caption, const std::string& text, unsigned flags)>;

constexpr char kWaveAskCaption[] = "wioFileOpen";

// Result codes of the walk.
enum WaveCode : int {
  kWaveOk = 0,
  kWaveNoFormat = 1,    // no "fmt " chunk
  kWaveBadFile = 6,     // not RIFF/WAVE, or a chunk cut short
  kWaveNoMemory = 7,    // the format block could not be allocated
  kWaveDeclined = 8,    // the user answered No to a question
};

constexpr size_t kWaveFormatMin = 18;
constexpr uint16_t kWaveFormatPcm = 1;

struct WaveInfo {
  size_t data_offset = 0;  // of the first "data" chunk's samples
  uint32_t data_size = 0;  // as its header states it
  bool has_data = false;
  int64_t fact_samples = -1;  // -1 without a "fact" chunk
  std::vector<uint8_t> format;  // first "fmt " chunk, at least 18 bytes, zero-filled
  uint16_t FormatTag() const;
  uint16_t BlockAlign() const;
};

// Walks the wave file held in `data` (`size` bytes). Questions go to `ask`
// (caption "wioFileOpen", exclamation icon, Yes/No, task-modal). Returns a
// WaveCode; `*info` is complete only for kWaveOk.
int ReadWaveInfo(const uint8_t* data, size_t size, const WaveAskFn& ask, WaveInfo* info);

}  // namespace nb
