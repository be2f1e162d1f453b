#include "tests/robustness/fault_files.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

namespace nb::testing {
namespace {

using Bytes = std::vector<uint8_t>;

// One record of the text form: ":" hex of length, address, type, data and
// the two's complement checksum, CR LF.
std::string RecordText(uint16_t address, uint8_t type, const Bytes& data) {
  Bytes r = {static_cast<uint8_t>(data.size()), static_cast<uint8_t>(address >> 8),
             static_cast<uint8_t>(address), type};
  r.insert(r.end(), data.begin(), data.end());
  unsigned sum = 0;
  std::string text = ":";
  char hex[3];
  for (uint8_t b : r) {
    sum += b;
    std::snprintf(hex, sizeof hex, "%02X", b);
    text += hex;
  }
  // The record at address 16 sums to 16 + 16 + 16 * 1 = 48, giving 256 - 48 = 208, "D0". The outer
  // remainder turns 256 into 0 when the sum is a multiple of 256.
  std::snprintf(hex, sizeof hex, "%02X", (256 - sum % 256) % 256);
  return text + hex + "\r\n";
}

// Lowest byte first: 8000 in 4 bytes is 40 1F 00 00.
void PutLe(std::ofstream& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

std::string WriteFirmwareFile(const std::string& dir, int blocks) {
  std::string path = dir + "/fw.hex";
  std::ofstream out(path, std::ios::binary);
  out << ";Merak Duo SE\r\n;290332\r\n";
  for (int b = 0; b < blocks; ++b) {
    for (int i = 0; i < 3; ++i) {
      out << RecordText(static_cast<uint16_t>(i * 16), 0, Bytes(16, static_cast<uint8_t>(i)));
    }
    out << RecordText(0, 1, {}) << ";block\r\n";
  }
  return path;
}

std::string WriteWaveFile(const std::string& dir, int samples) {
  std::string path = dir + "/moh.wav";
  std::ofstream out(path, std::ios::binary);
  out << "RIFF";
  // The size leaves out the first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8 for the
  // data header make 36.
  PutLe(out, 36 + static_cast<uint32_t>(samples), 4);
  out << "WAVEfmt ";
  PutLe(out, 16, 4);
  PutLe(out, 1, 2);     // PCM
  PutLe(out, 1, 2);     // mono
  PutLe(out, 8000, 4);  // samples a second
  PutLe(out, 8000, 4);  // bytes a second
  PutLe(out, 1, 2);     // block align
  PutLe(out, 8, 2);     // bits
  out << "data";
  PutLe(out, static_cast<uint32_t>(samples), 4);
  // A sawtooth from 112 to 143 around 128, the silent level of 8-bit samples.
  for (int i = 0; i < samples; ++i) out.put(static_cast<char>(128 + (i % 32) - 16));
  return path;
}

}  // namespace nb::testing
