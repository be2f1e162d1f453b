// The device's side of an update: blocks announced by the block-init command
// (types 1 firmware, 4 restriction table, 5 music on hold), records received
// one per update-line command in their binary form (LL, AH, AL, TT, LL data
// bytes: LL + 4 bytes in all), a block ended by its end record (type 01).
// What was loaded is kept per block: its type, record count, byte count and a
// 64-bit FNV-1a digest of its bytes, so a test can check the transfer.
//
// Not thread-safe: the protocol engine owns it under its lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "nbcapi/common/json.h"

namespace nb::sim {

class UpdateReceiver {
 public:
  // Status bytes of the confirmations.
  static constexpr uint8_t kOk = 0;
  static constexpr uint8_t kNoBlock = 1;    // a record with no block begun
  static constexpr uint8_t kBadRecord = 2;  // length or type not acceptable
  // At most this many blocks are remembered (the oldest are forgotten).
  static constexpr size_t kMaxBlocks = 256;

  struct Block {
    uint8_t type = 0;
    size_t records = 0;
    size_t bytes = 0;
    uint64_t digest = 14695981039346656037ULL;  // FNV-1a 64 offset basis
    bool complete = false;  // its end record came
    bool aborted = false;   // a reset or a new block came first
  };

  // A block-init for update type `type` (1, 4 or 5): starts a block. Other
  // types give kBadRecord. The reset (3) is the engine's business.
  uint8_t BeginBlock(uint8_t type);
  // Abandons an unfinished block (a reset).
  void Abort();

  struct LineResult {
    uint8_t status = kOk;
    bool block_complete = false;  // this record ended the block
  };
  LineResult Line(const uint8_t* data, size_t size);

  bool InBlock() const { return open_; }
  const std::vector<Block>& Blocks() const { return blocks_; }
  Json ToJson() const;

 private:
  std::vector<Block> blocks_;
  bool open_ = false;
};

// The 64-bit FNV-1a digest of `size` bytes, continuing from `digest`.
uint64_t Fnv1a64(uint64_t digest, const uint8_t* data, size_t size);

}  // namespace nb::sim
