#include "nbcapi/update/moh_filters.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace nb {

namespace {

// 8 kHz table, first half (the second half mirrors it). A Hamming-windowed
// sinc: h[n] = 2 * 2fc * sinc(2fc (n - 31.5)) * (0.54 - 0.46 cos(2 pi n / 63))
// with fc = 0.22783 (3,645 Hz at 16 kHz) and a gain of 2; the taps the device
// firmware's table is known by (0, 30, 31) are set to its values, which this
// design meets to within 1e-5 relative. Response with the gain of 0.5: 0 dB
// to 3 kHz, -0.8 dB at 3.4 kHz, -35 dB at 4 kHz, below -75 dB from 4.5 kHz.
constexpr float kFir8kHalf[kFirTaps / 2] = {
    0.001448113006f, -0.0005428948211f, -0.001891382161f, 9.645982825e-05f,
    0.002675726489f, 0.0007627100729f, -0.003715436877f, -0.002397744326f,
    0.004706374991f, 0.005102935947f, -0.0051268266f, -0.009000246598f,
    0.004279001416f, 0.01394804087f, -0.001363079434f, -0.01947596462f,
    -0.004434854607f, 0.02475049069f, 0.01387160146f, -0.02855782221f,
    -0.0276413002f, 0.02925494441f, 0.04652910982f, -0.02454767367f,
    -0.07196947306f, 0.01063420057f, 0.1079176181f, 0.0213196938f,
    -0.1690587205f, -0.1062746722f, 0.3540006578f, 0.8350004554f,
};

// 4 kHz table, first half. The device's taps 0, 30 and 31 and its sum of 1.0
// fix the design: the windowed sinc that comes closest to them is a Kaiser
// window (beta 3.14) over a sinc with fc = 0.08924 (1,428 Hz at 16 kHz),
// normalised to a sum of 1; it still misses taps 30 and 31 by about 2 %.
// Taps 0, 30 and 31 are therefore set to the device's values and the other
// taps scaled by 1.00104 so that the sum stays exactly 1.0. Response (gain
// 1): +0.01 dB at 500 Hz, +0.07 dB at 1 kHz, -4.8 dB at 1.4 kHz, at least
// 37 dB down from 1.7 kHz on.
constexpr double kFir4kHalf[kFirTaps / 2] = {
    -0.0017165013661499999, -0.0021848453781594737, -0.0019421820921371041,
    -0.0008259064938604385, 0.0010127446838262295,  0.0030764769861956055,
    0.0046262044892923359,  0.0049106920082579919,  0.0034593756027601927,
    0.00033773075124850265, -0.0037422472103807174, -0.0075307608184180287,
    -0.009574915617096327,  -0.0087036172363518551, -0.0045171439291936209,
    0.0022935252885386932,  0.009944699583940746,   0.015938320067489103,
    0.01776444670508022,    0.013753172400188885,   0.0038237144166862773,
    -0.010126959434642575,  -0.024376278382550163,  -0.034104843967597741,
    -0.034565184465204367,  -0.02240504439270722,   0.0032166927874548012,
    0.040057859831873856,   0.082973752057260361,   0.12486242367666586,
    0.15410627541607,       0.18015832403162,
};

template <typename T>
std::array<T, kFirTaps> Mirror(const T (&half)[kFirTaps / 2]) {
  std::array<T, kFirTaps> taps{};
  for (size_t k = 0; k < kFirTaps / 2; ++k) {
    taps[k] = half[k];
    taps[kFirTaps - 1 - k] = half[k];
  }
  return taps;
}

// G.711 A-law code of a 13-bit sample (-4,096..4,095), even bits inverted.
uint8_t G711Alaw(int v) {
  int mask;
  if (v >= 0) {
    mask = 0xD5;
  } else {
    mask = 0x55;
    v = -v - 1;
  }
  int seg = 0;
  while (seg < 8 && v > (0x20 << seg) - 1) ++seg;
  if (seg >= 8) return static_cast<uint8_t>(0x7F ^ mask);
  int code = seg << 4;
  code |= (seg < 2 ? v >> 1 : v >> seg) & 0x0F;
  return static_cast<uint8_t>(code ^ mask);
}

uint8_t ReverseBits(uint8_t b) {
  uint8_t r = 0;
  for (int i = 0; i < 8; ++i) r |= static_cast<uint8_t>(((b >> i) & 1) << (7 - i));
  return r;
}

std::array<uint8_t, 8192> MakeAlawTable() {
  std::array<uint8_t, 8192> table{};
  for (int index = 0; index < 8192; ++index) {
    const int v = index - 4096;
    // The device plays the negated sample, one step offset.
    int w = v <= -2 ? -v - 1 : -v - 2;
    w = std::clamp(w, -4096, 4095);
    table[index] = ReverseBits(G711Alaw(w));
  }
  return table;
}

int16_t Saturate(double value) {
  if (!(value > -32768.0)) return -32768;
  if (value >= 32767.0) return 32767;
  return static_cast<int16_t>(value);  // truncation toward zero
}

// 64 samples kept twice in a row, so that the window of the 64 newest
// entries, oldest first, is always history[index .. index + 63]. Kept in the
// filter's own floating-point type, converted once on the way in.
template <typename T>
class History {
 public:
  void Append(int16_t s) {
    samples_[index_] = s;
    samples_[index_ + kFirTaps] = s;
    index_ = (index_ + 1) % kFirTaps;
  }
  const T* Window() const { return &samples_[index_]; }

 private:
  T samples_[2 * kFirTaps] = {};
  size_t index_ = 0;
};

// Sum of window[k] * taps[k] over the 64 taps, in eight interleaved partial
// sums so that the compiler can use vector instructions.
template <typename T>
T Convolve(const T* window, const std::array<T, kFirTaps>& taps) {
  T lanes[8] = {};
  for (size_t k = 0; k < kFirTaps; k += 8) {
    for (size_t j = 0; j < 8; ++j) lanes[j] += window[k + j] * taps[k + j];
  }
  return ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) +
         ((lanes[4] + lanes[5]) + (lanes[6] + lanes[7]));
}

}  // namespace

const std::array<float, kFirTaps>& Fir8kTaps() {
  static const std::array<float, kFirTaps> taps = Mirror(kFir8kHalf);
  return taps;
}

const std::array<double, kFirTaps>& Fir4kTaps() {
  static const std::array<double, kFirTaps> taps = Mirror(kFir4kHalf);
  return taps;
}

const std::array<uint8_t, 8192>& AlawTable() {
  static const std::array<uint8_t, 8192> table = MakeAlawTable();
  return table;
}

std::vector<int16_t> LowerTo8k(std::vector<int16_t> samples) {
  // DC-blocking pre-filter in place, in 32-bit floats.
  const float a = 0.96953f, b = 0.93906f;
  float x1 = 0, y1 = 0;
  for (int16_t& s : samples) {
    const float x = s;
    const float y = a * x + b * y1 - a * x1;
    x1 = x;
    y1 = y;
    s = Saturate(y);
  }
  const auto& taps = Fir8kTaps();
  History<float> history;
  std::vector<int16_t> out;
  out.reserve((samples.size() + 1) / 2);
  for (size_t i = 0; i < samples.size(); i += 2) {
    history.Append(samples[i]);
    history.Append(i + 1 < samples.size() ? samples[i + 1] : 0);
    out.push_back(Saturate(kFir8kGain * Convolve(history.Window(), taps)));
  }
  return out;
}

std::vector<int16_t> LowerTo4k(const std::vector<int16_t>& samples) {
  int peak = 0;
  for (int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  const double scale = peak > 0 ? 4096.0 / peak : 0.0;
  const auto& taps = Fir4kTaps();
  History<double> history;
  std::vector<int16_t> out;
  out.reserve((samples.size() + 3) / 4);
  for (size_t i = 0; i < samples.size(); i += 4) {
    for (size_t j = i; j < i + 4; ++j) {
      history.Append(j < samples.size() ? static_cast<int16_t>(samples[j] * scale) : 0);
    }
    out.push_back(Saturate(kFir4kGain * Convolve(history.Window(), taps)));
  }
  return out;
}

std::vector<uint8_t> ToAlaw(const std::vector<int16_t>& lowered) {
  const size_t m = std::min(lowered.size(), kAlawMax);
  std::vector<uint8_t> alaw(m, 0xAA);
  for (size_t i = 0; i + kAlawSkip < lowered.size() && i < m; ++i) {
    alaw[i] = AlawOf(lowered[i + kAlawSkip]);
  }
  return alaw;
}

}  // namespace nb
