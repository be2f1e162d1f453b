// Layout of the binary LCR table the telephone system loads, and the limits
// of the LCR source that fill it.
//
// Binary table (multi-byte values little-endian):
//
//   offset  size     contents
//   0       4        format number, uint32, value 2
//   4       2640     240 provider slots of 11 bytes: the predial as ASCII
//                    digits and a terminating 0; a predial of 11 to 21 digits
//                    runs on into the next slot (22 bytes together); slots of
//                    undefined providers are all 0
//   2644    48       all 0
//   2692    64       flag value of area 0..63, low byte
//   2756    64       restriction mask of area 0..63, bit p-1 = port p barred
//   2820    3072     time tables: area a at 2820 + 48*a, provider per slot 0..47
//   5892    21*n     tree nodes in index order: area byte (255 = none), then
//                    the child index for digits 0..9 as uint16, 0 for none
//
// Table file (text, CR LF line ends): " ;" + output name, " ;" + version,
// Intel HEX (type 02 segment records, type 00 data records of up to 255
// bytes, the end record), then ";block2".
#pragma once

#include <cstddef>
#include <cstdint>

namespace nb::lcr {

// Source limits.
inline constexpr int kProviderCount = 240;
inline constexpr int kAreaCount = 64;
inline constexpr int kTimeSlots = 48;
inline constexpr int kPortCount = 4;
inline constexpr int kMaxOutputNames = 10;
inline constexpr size_t kMaxOutputNameLength = 39;
inline constexpr size_t kMaxVersionLength = 10;
inline constexpr size_t kVersionLength = 6;
inline constexpr size_t kMaxAreaNumberDigits = 20;
inline constexpr size_t kMaxShortPredial = 10;  // one slot
inline constexpr size_t kMaxLongPredial = 21;   // two slots
inline constexpr int kMaxRestrictionAreas = 64;
inline constexpr size_t kReadChunk = 511;    // characters per physical line read
inline constexpr size_t kRecordLimit = 512;  // a record this long without ';' is illegal
inline constexpr size_t kMaxPathLength = 295;

// Number tree.
inline constexpr int kTreePoolSize = 499;
inline constexpr uint8_t kNoArea = 255;

// Binary table.
inline constexpr uint32_t kFormatNumber = 2;
inline constexpr size_t kOffFormat = 0;
inline constexpr size_t kOffProviders = 4;
inline constexpr size_t kProviderSlotSize = 11;
inline constexpr size_t kOffReserved = kOffProviders + kProviderCount * kProviderSlotSize;  // 2644
inline constexpr size_t kReservedSize = 48;
inline constexpr size_t kOffFlags = kOffReserved + kReservedSize;  // 2692
inline constexpr size_t kOffMasks = kOffFlags + kAreaCount;        // 2756
inline constexpr size_t kOffTimes = kOffMasks + kAreaCount;        // 2820
inline constexpr size_t kOffTree = kOffTimes + kAreaCount * kTimeSlots;  // 5892
inline constexpr size_t kNodeSize = 21;
inline constexpr size_t kTableBufferSize = 32764;
inline constexpr size_t kMaxTableSize = kOffTree + kNodeSize * kTreePoolSize;  // 16371
static_assert(kOffTree == 5892 && kMaxTableSize == 16371 && kMaxTableSize <= kTableBufferSize);

// Table file.
inline constexpr uint32_t kBaseOrbisV = 0x90000;
inline constexpr uint32_t kBaseOther = 0xF0000;
inline constexpr size_t kHexDataRecord = 255;
inline constexpr const char kLineEnd[] = "\r\n";
inline constexpr const char kBlockMarker[] = ";block2";

}  // namespace nb::lcr
