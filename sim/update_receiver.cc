/*
 * Keeps a bounded list of update blocks, of which only the last can be open. BeginBlock appends
 * and opens one, Line adds records to it until the end record closes it, and Abort closes it
 * early. Record contents are not stored, only counted and digested.
 */
#include "sim/update_receiver.h"

#include <cstdio>

namespace nb::sim {

uint64_t Fnv1a64(uint64_t digest, const uint8_t* data, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    digest ^= data[i];
    digest *= 1099511628211ULL;
  }
  return digest;
}

uint8_t UpdateReceiver::BeginBlock(uint8_t type) {
  // Refused before Abort, so a bad type leaves a block in progress open.
  if (type != 1 && type != 4 && type != 5) return kBadRecord;
  Abort();
  if (blocks_.size() == kMaxBlocks) blocks_.erase(blocks_.begin());
  Block b;
  b.type = type;
  blocks_.push_back(b);
  open_ = true;
  return kOk;
}

void UpdateReceiver::Abort() {
  // A completed block has already cleared open_, so it is never marked aborted afterwards.
  if (open_ && !blocks_.empty()) blocks_.back().aborted = true;
  open_ = false;
}

UpdateReceiver::LineResult UpdateReceiver::Line(const uint8_t* data, size_t size) {
  LineResult r;
  if (!open_) {
    r.status = kNoBlock;
    return r;
  }
  // The binary record: LL, address high, address low, type, LL data bytes.
  if (size < 4 || size != static_cast<size_t>(data[0]) + 4) {
    // With data[0] = 16 the size must be 20. A refused record changes no counts and leaves the
    // block open.
    r.status = kBadRecord;
    return r;
  }
  Block& b = blocks_.back();
  b.records += 1;
  b.bytes += size;
  // Header bytes are digested too, and the digest carries on from record to record, so their order
  // matters.
  b.digest = Fnv1a64(b.digest, data, size);
  if (data[3] == 0x01) {
    b.complete = true;
    open_ = false;
    r.block_complete = true;
  }
  return r;
}

Json UpdateReceiver::ToJson() const {
  Json a = Json::Array();
  for (const Block& b : blocks_) {
    char digest[17];
    std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(b.digest));
    a.Push(Json::Object()
               .Set("type", static_cast<int>(b.type))
               .Set("records", b.records)
               .Set("bytes", b.bytes)
               .Set("complete", b.complete)
               .Set("aborted", b.aborted)
               .Set("fnv1a64", digest));
  }
  return a;
}

}  // namespace nb::sim
