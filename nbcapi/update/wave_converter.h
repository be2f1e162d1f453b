// The wave converter: a wave file to the device's music-on-hold A-law
// samples (at most 65,536 bytes at 8 kHz, 32,768 at 4 kHz).
//
// The RIFF walk checks the file and asks about damage; libsndfile decodes it
// from its first sample (never from the data chunk's header), libsoxr brings
// it to 16 kHz mono, and the device's own filters lower it to 8 or 4 kHz.
// One converter per conversion; one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "nbcapi/update/wave_reader.h"

namespace nb {

// The 16 kHz PCM the conversion works on: at most 262,144 bytes.
constexpr size_t kMax16kSamples = 131072;

class CWaveConverter {
 public:
  // The RIFF walk's questions go to the message presenter.
  CWaveConverter() = default;

  // Reads the whole file into memory. False when nothing could be read (no
  // such file, a folder, an empty file).
  bool ReadWaveFile(const std::string& path);
  // As ReadWaveFile, from bytes in memory.
  void SetWaveData(std::vector<uint8_t> bytes) { file_ = std::move(bytes); }

  // Converts to A-law at 8 kHz, or 4 kHz when `four_khz`. Returns the number
  // of A-law bytes (1..65,536), 0 on any failure; Samples() holds them.
  int Convert(bool four_khz);

  const std::vector<uint8_t>& Samples() const { return output_; }
  // The RIFF walk's code of the last Convert (WaveCode).
  int LastWaveCode() const { return wave_code_; }
  // Why the last Convert failed after the walk (decoder's text), else empty.
  const std::string& LastError() const { return error_; }

 private:
  std::vector<uint8_t> file_;
  std::vector<uint8_t> output_;
  int wave_code_ = kWaveOk;
  std::string error_;
};

}  // namespace nb
