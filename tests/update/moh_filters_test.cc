/*
 * Checks the A-law table, the two low-pass filters, the lowering from 16 kHz to 8 and 4 kHz, and
 * the final A-law output. Expected table codes are computed here from the segment definition, not
 * copied from the table. Filters are judged twice: by the response computed from their taps, and
 * by the level of sine tones sent through the lowering functions.
 */
#include "nbcapi/update/moh_filters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numeric>

namespace nb {
namespace {

constexpr double kPi = 3.14159265358979323846;

// G.711 A-law from its segment definition: a 12-bit magnitude m lies in
// segment 0 (0..31, steps of 2) or segment s = floor(log2 m) - 4 (steps of
// 2^s from 2^(s+4)); the code is sign (1 for non-negative), segment, step,
// with the even bits inverted.
uint8_t ReferenceAlaw(int x13) {
  const bool non_negative = x13 >= 0;
  // Negative values are mirrored with an offset of one, so -1 has magnitude 0 and -4096 has 4095,
  // which still fits 12 bits.
  int m = non_negative ? x13 : -x13 - 1;
  int seg = 0, quant;
  if (m < 32) {
    quant = m / 2;
  } else {
    // For m = 100 the logarithm gives 6, so the segment is 2 and the step (100 - 64) / 4 = 9. With
    // the sign the code is 0xA9, and 0xFC after the inversion.
    seg = static_cast<int>(std::floor(std::log2(m))) - 4;
    quant = (m - (1 << (seg + 4))) / (1 << seg);
  }
  int code = (non_negative ? 0x80 : 0) | seg << 4 | quant;
  return static_cast<uint8_t>(code ^ 0x55);
}

// Mirrors the bit order, so 0x55 becomes 0xAA. The table holds its codes in this order.
uint8_t Reversed(uint8_t b) {
  uint8_t r = 0;
  for (int i = 0; i < 8; ++i) {
    if (b & (1 << i)) r |= static_cast<uint8_t>(0x80 >> i);
  }
  return r;
}

TEST(AlawTableTest, TellingEntriesAndEveryEntry) {
  const auto& table = AlawTable();
  struct {
    int index;
    uint8_t code;
  } telling[] = {{0, 0x55},    {2000, 0xA5}, {4094, 0xAB}, {4095, 0xAA},
                 {4096, 0xAA}, {4097, 0x2A}, {4098, 0x2A}, {8191, 0x54}};
  for (const auto& t : telling) EXPECT_EQ(table[t.index], t.code) << "index " << t.index;
  for (int index = 0; index < 8192; ++index) {
    // The index is a 13-bit sample moved up by 4096, so entry 4096 stands for level 0.
    int v = index - 4096;
    // The table flips the sign: v = -2 gives 1, v = -1 gives -1 and v = 0 gives -2.
    int target = v <= -2 ? -v - 1 : -v - 2;
    // Needed at v = 4095, where the target would be -4097 and its magnitude would no longer fit
    // the last segment.
    target = std::max(-4096, std::min(4095, target));
    ASSERT_EQ(table[index], Reversed(ReferenceAlaw(target))) << "index " << index;
  }
  // These agree with entries 4096, 8191 and 0, where the 16-bit sample divided by eight and moved
  // by 4096 points.
  EXPECT_EQ(AlawOf(0), 0xAA);
  EXPECT_EQ(AlawOf(32767), 0x54);
  EXPECT_EQ(AlawOf(-32768), 0x55);
}

template <typename T>
double ResponseDb(const std::array<T, kFirTaps>& taps, double gain, double hz) {
  std::complex<double> sum = 0;
  for (size_t n = 0; n < kFirTaps; ++n) {
    // One term of the Fourier sum at 16,000 samples a second. At 0 Hz it would be the plain sum of
    // the taps.
    sum += static_cast<double>(taps[n]) * std::polar(1.0, -2 * kPi * hz / 16000 * n);
  }
  return 20 * std::log10(std::abs(sum) * gain);
}

TEST(FirTablesTest, TellingTapsSumsAndSymmetry) {
  const auto& t8 = Fir8kTaps();
  const auto& t4 = Fir4kTaps();
  for (size_t k = 0; k < kFirTaps; ++k) {
    // Symmetric taps delay all frequencies equally.
    EXPECT_EQ(t8[k], t8[kFirTaps - 1 - k]) << k;
    EXPECT_EQ(t4[k], t4[kFirTaps - 1 - k]) << k;
  }
  EXPECT_FLOAT_EQ(t8[0], 0.0014481130056f);
  EXPECT_FLOAT_EQ(t8[30], 0.3540006578f);
  EXPECT_FLOAT_EQ(t8[31], 0.8350004554f);
  EXPECT_DOUBLE_EQ(t4[0], -0.00171650136615);
  EXPECT_DOUBLE_EQ(t4[30], 0.15410627541607);
  EXPECT_DOUBLE_EQ(t4[31], 0.18015832403162);
  // The start value 0.0 makes the sum run in double. These taps add up to about 2, which
  // kFir8kGain evens out in the response test; the 4 kHz taps add up to 1 and need no gain.
  EXPECT_NEAR(std::accumulate(t8.begin(), t8.end(), 0.0), 2.0006, 1e-4);
  EXPECT_NEAR(std::accumulate(t4.begin(), t4.end(), 0.0), 1.0, 1e-12);
}

TEST(FirTablesTest, Response) {
  const auto& t8 = Fir8kTaps();
  const auto& t4 = Fir4kTaps();
  EXPECT_NEAR(ResponseDb(t8, kFir8kGain, 500), 0.0, 1.0);
  EXPECT_NEAR(ResponseDb(t4, 1.0, 500), 0.0, 1.0);
  // Everything above the new Nyquist frequency folds back: at least 20 dB down.
  for (double hz = 4000; hz <= 8000; hz += 50) {
    EXPECT_LT(ResponseDb(t8, kFir8kGain, hz), -20.0) << hz;
  }
  // The same for an output of 4,000 samples a second, whose limit is 2,000 Hz.
  for (double hz = 2000; hz <= 8000; hz += 50) {
    EXPECT_LT(ResponseDb(t4, 1.0, hz), -20.0) << hz;
  }
}

// Samples are taken at 16 kHz, so n = 16000 is one second. The amplitude must fit 16 bits.
std::vector<int16_t> Tone(double hz, double amplitude, size_t n) {
  std::vector<int16_t> s(n);
  for (size_t i = 0; i < n; ++i) {
    s[i] = static_cast<int16_t>(std::lrint(amplitude * std::sin(2 * kPi * hz * i / 16000)));
  }
  return s;
}

// Leaves out the first samples, where the filter is still filling up; skip must be below the size.
// A full sine gives its amplitude divided by the square root of two.
double Rms(const std::vector<int16_t>& s, size_t skip) {
  double sum = 0;
  for (size_t i = skip; i < s.size(); ++i) sum += static_cast<double>(s[i]) * s[i];
  return std::sqrt(sum / (s.size() - skip));
}

TEST(LoweringTest, EightKilohertzTones) {
  const double amplitude = 10000;
  auto pass = LowerTo8k(Tone(500, amplitude, 16000));
  ASSERT_EQ(pass.size(), 8000u);
  EXPECT_NEAR(20 * std::log10(Rms(pass, 200) / (amplitude / std::sqrt(2))), 0.0, 1.0);
  auto stop = LowerTo8k(Tone(5000, amplitude, 16000));
  EXPECT_LT(20 * std::log10(Rms(stop, 200) / (amplitude / std::sqrt(2))), -20.0);
  // The pre-filter blocks a constant level.
  auto dc = LowerTo8k(std::vector<int16_t>(16000, 20000));
  // Looks at the last sample, when the step at the start has died away.
  EXPECT_LT(std::abs(dc.back()), 2);
  // An odd length rounds up: 7 samples give 4.
  EXPECT_EQ(LowerTo8k(std::vector<int16_t>(7, 0)), std::vector<int16_t>(4, 0));
  EXPECT_TRUE(LowerTo8k({}).empty());
}

TEST(LoweringTest, FourKilohertzScalesThePeakAndClips) {
  // Scaled to a peak of 4,096 and then amplified about ten times: the level
  // does not depend on the input's and a pass-band tone clips.
  for (double amplitude : {300.0, 30000.0}) {
    auto out = LowerTo4k(Tone(500, amplitude, 16000));
    ASSERT_EQ(out.size(), 4000u);
    int peak = 0;
    // Widened to int first, as the magnitude of -32768 does not fit 16 bits.
    for (size_t i = 100; i < out.size(); ++i) peak = std::max(peak, std::abs(int{out[i]}));
    EXPECT_GE(peak, 32767) << amplitude;
  }
  // A tone above 2 kHz stays at least 20 dB below what the pass band gives
  // before clipping (4,096 * 10).
  auto stop = LowerTo4k(Tone(3000, 12000, 16000));
  // The reference is about 28,963, so the tone's level must stay below about 2,896.
  EXPECT_LT(20 * std::log10(Rms(stop, 100) / (40960 / std::sqrt(2))), -20.0);
  // Silence has no peak to scale by and must still come out as zeros. Here 9 samples round up to
  // 3.
  EXPECT_EQ(LowerTo4k(std::vector<int16_t>(9, 0)), std::vector<int16_t>(3, 0));
}

TEST(AlawOutputTest, SkipAndSilenceTail) {
  std::vector<int16_t> lowered(100);
  for (size_t i = 0; i < lowered.size(); ++i) lowered[i] = static_cast<int16_t>(i * 300);
  auto alaw = ToAlaw(lowered);
  ASSERT_EQ(alaw.size(), 100u);
  // The first 22 samples are dropped and the length is kept, so 78 codes are followed by 22 bytes
  // of silence.
  for (size_t i = 0; i < 78; ++i) EXPECT_EQ(alaw[i], AlawOf(lowered[i + 22])) << i;
  for (size_t i = 78; i < 100; ++i) EXPECT_EQ(alaw[i], 0xAA) << i;
  // The output is capped at 65,536 bytes.
  EXPECT_EQ(ToAlaw(std::vector<int16_t>(70000, 0)).size(), 65536u);
  // Input shorter than the 22 dropped samples gives silence of its own length.
  EXPECT_EQ(ToAlaw(std::vector<int16_t>(10, 5)), std::vector<uint8_t>(10, 0xAA));
}

}  // namespace
}  // namespace nb
