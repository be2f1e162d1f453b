// Byte layouts of the configuration records as the simulated device keeps
// them. Written for the simulator on its own, so that it checks the library's
// record code instead of sharing it. All texts are ANSI bytes, zero-terminated
// when shorter than their field.
//
//   MSN assignment      240 bytes: extension e, slot s (0-2) at 60*e + 20*s,
//                       a 20-byte number each
//   switches            4 bytes, byte n for extension n (three records:
//                       external line directly, call-waiting tone, broadcast ring)
//   speed dial          800 bytes: 40 numbers of 20 bytes
//   internal diversion  84 bytes: extension n at 21*n: type, 20-byte target
//   CLIP/CLIR           16 bytes: four groups of four (one byte per extension):
//                       0-3 CLIP, 4-7 CLIR, 8-11 COLP (each 0 when on),
//                       12-15 COLR (as it is)
//   misc                60 bytes: 0-3 call-waiting tone type, 4-7 ring signal
//                       type, 8-11 flash type, 12-15 switch 1 (wire = NOT value),
//                       16-19 switch 2, 20-39 text 1, 40-59 text 2
//   ring lock           40 bytes: 0-3 switch, 4+4*n start hour, start minute,
//                       end hour, end minute of extension n, 20-39 unused
//   charge score        226 bytes after the status byte: 12+4*n u32 total of
//                       extension n, 29 current month (1-12), 30+4*(12*n+j)
//                       u32 month slot j of extension n, little-endian
//   external diversion  44 bytes set / 48 bytes reported: 0 kind (0-2), 1 zero,
//                       2-22 MSN served, 23-43 target (each at most 20
//                       characters, zero-terminated), 44-47 zero
#pragma once

#include <cstddef>
#include <cstdint>

namespace nb::sim::rec {

constexpr size_t kMsnSize = 240;
constexpr size_t kMsnCell = 20;
constexpr size_t kSwitchSize = 4;
constexpr size_t kHotDialSize = 800;
constexpr size_t kHotDialEntries = 40;
constexpr size_t kHotDialEntry = 20;
constexpr size_t kDivertSize = 84;
constexpr size_t kDivertStride = 21;
constexpr size_t kDivertNumber = 20;
constexpr size_t kClipClirSize = 16;
constexpr size_t kMiscSize = 60;
constexpr size_t kMiscText1 = 20;
constexpr size_t kMiscText2 = 40;
constexpr size_t kMiscTextSize = 20;
constexpr size_t kRingLockSize = 40;
constexpr size_t kChargeScoreSize = 226;
constexpr size_t kChargeTotals = 12;
constexpr size_t kChargeMonth = 29;
constexpr size_t kChargeSlots = 30;
constexpr size_t kExtDivSetSize = 44;
constexpr size_t kExtDivReportSize = 48;
constexpr size_t kExtDivMsn = 2;
constexpr size_t kExtDivTarget = 23;
constexpr size_t kExtDivField = 21;
constexpr size_t kExtDivMaxText = 20;

// indStatus: states at 8-11; callers at 12 + k*20 (forms 92, 97) or 12 + k*32
// (form 145); time (year-2000, month, day, hour, minute) at 92 (97) or 140 (145).
constexpr size_t kStatusStates = 8;
constexpr size_t kStatusCallers = 12;
// indNewChargeInformation: slot 0, number from 1; units, seconds, unused and
// the start (yy mm dd hh mi) after it: form 32 at 21/23/25/27, form 44 at 33/35/37/39.

inline uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline void PutU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
inline void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace nb::sim::rec
