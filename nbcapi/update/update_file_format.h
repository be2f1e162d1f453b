// Layout of update files and of the music-on-hold block.
//
// Update file on disk (ASCII text, lines ending CR LF):
//
//   ;<type name>CR LF            header line 1 (29 characters kept)
//   ;<version digits>CR LF       header line 2 ("290332" -> "29.03.32.")
//   :LLAHALTT<LL data bytes>CC   records (hexadecimal digit pairs)
//   ;block...                    block marker, ends the current block
//
// A record's bytes LL..CC sum to 0 modulo 256. In memory (and on the wire)
// the checksum is dropped: LL AH AL TT data[LL], LL + 4 bytes.
//
// Music-on-hold block (66,572 bytes, 257 full records plus two short ones):
//
//   offset 259*i, i = 0..256   FF <255*i as big-endian 16 bits> 00
//   offset 259*i + 4           samples 255*i .. 255*i + 254
//   offset 4..7                type marker (overwrites samples 0..3)
//   offset 66,563              01 FF FF 00 <sample 65,535>
//   offset 66,568              00 00 00 01 (end record)
//
// Bytes that receive no sample hold 0xAA, the A-law silence code.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nb::update_format {

// Header texts: 30-byte fields, at most 29 characters.
constexpr size_t kHeaderTextMax = 29;
constexpr size_t kVersionPairsMax = 9;
constexpr char kMarkerWord[] = "block";
constexpr size_t kMarkerWordLength = 5;

// Update records in binary form.
constexpr size_t kRecordHeaderSize = 4;  // LL AH AL TT
constexpr size_t kRecordMaxSize = kRecordHeaderSize + 255;
// At most this many block slots; a file with this many non-empty blocks fails.
constexpr size_t kMaxBlocks = 50;

// Music-on-hold block.
constexpr size_t kMohSamples = 65536;
constexpr size_t kMohDataPerRecord = 255;
constexpr size_t kMohFullRecords = 257;
constexpr size_t kMohRecordSize = kRecordHeaderSize + kMohDataPerRecord;  // 259
constexpr size_t kMohLastRecordOffset = kMohFullRecords * kMohRecordSize;  // 66,563
constexpr size_t kMohLastSampleOffset = kMohLastRecordOffset + kRecordHeaderSize;  // 66,567
constexpr size_t kMohEndRecordOffset = kMohLastSampleOffset + 1;                   // 66,568
constexpr size_t kMohBlockSize = kMohEndRecordOffset + kRecordHeaderSize;          // 66,572
constexpr size_t kMohTypeMarkerOffset = 4;
constexpr size_t kMohTypeMarkerSize = 4;
constexpr uint8_t kMohFill = 0xAA;
constexpr uint8_t kMohMarkerSet = 0xAB;
constexpr uint8_t kMohLastRecordHeader[kRecordHeaderSize] = {0x01, 0xFF, 0xFF, 0x00};
constexpr uint8_t kEndRecord[kRecordHeaderSize] = {0x00, 0x00, 0x00, 0x01};

// Restart wait after the last block: (used length / 65,536) * 2 + 8 seconds.
constexpr size_t kRestartWaitUnit = 65536;
constexpr int kRestartWaitBase = 8;

// Record addresses are big-endian on the wire.
inline void PutBigEndian16(uint8_t* out, uint16_t value) {
  out[0] = static_cast<uint8_t>(value >> 8);
  out[1] = static_cast<uint8_t>(value & 0xFF);
}

}  // namespace nb::update_format
