// The music-on-hold signal path after decoding: lowering 16 kHz PCM to 8 kHz
// or 4 kHz with the device's FIR filters, and the A-law table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace nb {

constexpr size_t kFirTaps = 64;

// The two low-pass tables (symmetric, 64 taps). The 8 kHz table sums to
// about 2.0006 and is applied with a gain of 0.5; the 4 kHz table sums to 1.0
// and is applied with a gain of about 10.
const std::array<float, kFirTaps>& Fir8kTaps();
const std::array<double, kFirTaps>& Fir4kTaps();
constexpr float kFir8kGain = 0.5f;
constexpr double kFir4kGain = 9.99999985098839;  // 1 / 0.1f

// The A-law table: 8,192 codes indexed by (sample >> 3) + 4,096, bit order
// reversed for the line. The 16-bit sample 0 maps to 0xAA (silence).
const std::array<uint8_t, 8192>& AlawTable();
inline uint8_t AlawOf(int16_t sample) { return AlawTable()[(sample >> 3) + 4096]; }

// Lowers 16 kHz samples to 8 kHz: the DC-blocking pre-filter, then one output
// per pair of inputs through the 8 kHz table. Output count: ceil(n / 2).
std::vector<int16_t> LowerTo8k(std::vector<int16_t> samples);
// Lowers 16 kHz samples to 4 kHz: scales the peak to 4,096, then one output
// per group of four through the 4 kHz table (loud passages clip: the device
// plays this loudness). Output count: ceil(n / 4).
std::vector<int16_t> LowerTo4k(const std::vector<int16_t>& samples);

// Number of lowered samples skipped at the start of the A-law output.
constexpr size_t kAlawSkip = 22;
constexpr size_t kAlawMax = 65536;
// A-law bytes of the lowered samples: min(count, 65,536) bytes, byte i the
// code of lowered sample i + 22; bytes past the signal are silence (0xAA).
std::vector<uint8_t> ToAlaw(const std::vector<int16_t>& lowered);

}  // namespace nb
