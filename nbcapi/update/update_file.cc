/*
 * Turns either hexadecimal update text or raw music-on-hold samples into blocks of binary records.
 * For a file, Load or LoadContent supplies the characters, and ReadFile consumes them through
 * ReadHeader and repeated ReadBlock calls, which share one read position. For samples, SetWaveType
 * has to come before AddWaveUpdate, which fixes the type in the block, and AddEndRecords after it.
 * GetLine then hands out the records of either kind by offset.
 */
#include "nbcapi/update/update_file.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "nbcapi/common/file_error_report.h"
#include "nbcapi/platform/file_io.h"
#include "nbcapi/update/update_file_format.h"

namespace nb {

namespace fmt = update_format;

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

CUpdateFile::CUpdateFile(std::string path) : path_(std::move(path)) {}

CUpdateFile::CUpdateFile(const uint8_t* samples, size_t length) : from_samples_(true) {
  length = std::min(length, fmt::kMohSamples);
  // A null pointer leaves no samples; AddWaveUpdate then builds a block whose data is all fill.
  if (samples != nullptr) content_.assign(samples, samples + length);
}

bool CUpdateFile::Load() {
  if (from_samples_) return false;
  std::string content;
  if (ReadWholeFile(path_, &content) != 0) return false;
  LoadContent(std::vector<uint8_t>(content.begin(), content.end()));
  return true;
}

// Blocks from an earlier read stay in place until ReadFile clears them.
void CUpdateFile::LoadContent(std::vector<uint8_t> content) {
  content_ = std::move(content);
  position_ = 0;
  busy_ = true;
  complete_ = false;
}

bool CUpdateFile::NextChar(char* c) {
  if (position_ >= content_.size()) return false;
  *c = static_cast<char>(content_[position_++]);
  return true;
}

// Joins two digits, high one first: "3A" gives 3 * 16 + 10 = 58. Characters read before a failure
// stay consumed.
bool CUpdateFile::ReadHexByte(uint8_t* value) {
  char hi, lo;
  if (!NextChar(&hi) || !NextChar(&lo)) return false;
  int h = HexValue(hi), l = HexValue(lo);
  if (h < 0 || l < 0) return false;
  *value = static_cast<uint8_t>(h * 16 + l);
  return true;
}

bool CUpdateFile::ReadHeader(std::string* version, std::string* name) {
  // Both results are emptied first and assigned only at the end, so a header cut short leaves them
  // empty.
  version->clear();
  name->clear();
  position_ = 0;
  char c;
  // Line 1: the first ';', then the type name up to CR. Characters beyond the
  // 29 kept are skipped; line 2 begins at the next ';' anyway.
  do {
    if (!NextChar(&c)) return false;
  } while (c != ';');
  std::string type_name;
  for (;;) {
    if (!NextChar(&c)) return false;
    if (c == '\r') break;
    if (type_name.size() < fmt::kHeaderTextMax) type_name.push_back(c);
  }
  // Line 2: the next ';', then the version as character pairs up to CR; each
  // kept pair is followed by a point, an odd last character is lost.
  do {
    if (!NextChar(&c)) return false;
  } while (c != ';');
  std::string version_text;
  std::string pair;
  size_t pairs = 0;
  for (;;) {
    if (!NextChar(&c)) return false;
    if (c == '\r') break;
    pair.push_back(c);
    if (pair.size() == 2) {
      // With room for two pairs, "01235" becomes "01.23.". Pairs over the limit are still read, so
      // that the loop reaches the CR.
      if (pairs < fmt::kVersionPairsMax) {
        version_text += pair;
        version_text.push_back('.');
        ++pairs;
      }
      pair.clear();
    }
  }
  *name = std::move(type_name);
  *version = std::move(version_text);
  return true;
}

int CUpdateFile::ReadBlock(std::vector<uint8_t>* out) {
  int count = 0;
  char c;
  for (;;) {
    if (!NextChar(&c)) {
      // The flag lasts across calls: once one marker has been seen, running out of content is a
      // regular end, and the records gathered since the last marker form the final block.
      if (marker_seen_) {
        at_end_ = true;
        return count;
      }
      return kReadEnded;
    }
    if (c == ';') {
      char word[fmt::kMarkerWordLength];
      for (char& w : word) {
        if (!NextChar(&w)) return kReadEnded;
      }
      if (std::memcmp(word, fmt::kMarkerWord, fmt::kMarkerWordLength) != 0) return kReadBadMarker;
      marker_seen_ = true;
      // The rest of the marker line is a comment.
      while (position_ < content_.size() && content_[position_] != '\r' &&
             content_[position_] != '\n') {
        ++position_;
      }
      // A marker closes the block before it, so the records that follow belong to the next call.
      return count;
    }
    // Anything else between records, line ends included, is skipped.
    if (c != ':') continue;
    uint8_t record[fmt::kRecordMaxSize];
    if (!ReadHexByte(&record[0])) return kReadBadRecord;
    // The first byte counts only the data: 0x10 means 4 + 16 = 20 bytes. The largest value, 255,
    // gives the 259 bytes that GetLine's callers must have room for.
    const size_t length = fmt::kRecordHeaderSize + record[0];
    unsigned sum = record[0];
    for (size_t i = 1; i < length; ++i) {
      if (!ReadHexByte(&record[i])) return kReadBadRecord;
      sum += record[i];
    }
    uint8_t checksum;
    if (!ReadHexByte(&checksum)) return kReadBadRecord;
    sum += checksum;
    // All bytes and the checksum must add up to a multiple of 256: 02 00 00 00 01 02 sums to 5, so
    // the checksum is FB (251), giving 256.
    if (sum % 256 != 0) return kReadBadChecksum;
    // Stored without its checksum, and only after the check, so a bad record adds nothing while
    // earlier ones of the block remain in the output.
    out->insert(out->end(), record, record + length);
    count += static_cast<int>(length);
  }
}

bool CUpdateFile::ReadFile() {
  blocks_.clear();
  total_ = 0;
  at_end_ = false;
  marker_seen_ = false;
  // Success clears the busy flag, so another ReadFile needs a fresh load; the old blocks are
  // already gone at this point.
  if (!busy_) {
    last_error_ = kReadNotLoaded;
    return false;
  }
  if (!ReadHeader(&version_, &name_)) {
    last_error_ = kReadEnded;
    return false;
  }
  for (;;) {
    // Blocks grow as records arrive; a block's binary form is always less
    // than half its text, so nothing larger than that is ever needed.
    blocks_.emplace_back();
    int result = ReadBlock(&blocks_.back());
    // Zero means that the content ran out after a marker, or that a marker came with no record
    // before it; both end the read, and the empty block just added is removed.
    if (result == 0) {
      blocks_.pop_back();
      busy_ = false;
      complete_ = true;
      last_error_ = kReadOk;
      content_.clear();
      content_.shrink_to_fit();
      return true;
    }
    if (result < 0) {
      last_error_ = result;
      return false;
    }
    total_ += static_cast<size_t>(result);
    // The block just read is included, so one fewer than kMaxBlocks is accepted; the last slot
    // serves only the empty read that ends the file.
    if (blocks_.size() == fmt::kMaxBlocks) {
      last_error_ = kReadTooManyBlocks;
      return false;
    }
  }
}

size_t CUpdateFile::GetBlockLength(int b) const {
  if (b < 0 || b >= GetBlockCount()) return 0;
  return blocks_[b].size();
}

// Walks the block with GetLine, so counting stops at the first place that holds no whole record.
int CUpdateFile::GetRecordCount(int b) const {
  uint8_t record[fmt::kRecordMaxSize];
  size_t offset = 0;
  int records = 0;
  while (GetLine(b, record, &offset) > 0) ++records;
  return records;
}

int CUpdateFile::GetLine(int b, uint8_t* out, size_t* offset) const {
  if (b < 0 || b >= GetBlockCount()) return -1;
  const std::vector<uint8_t>& block = blocks_[b];
  if (*offset >= block.size()) return -1;
  // The offset is known to be below the size here, so the subtraction cannot wrap around.
  if (block.size() - *offset < fmt::kRecordHeaderSize) return -1;
  const size_t length = fmt::kRecordHeaderSize + block[*offset];
  if (block.size() - *offset < length) return -1;
  std::memcpy(out, block.data() + *offset, length);
  *offset += length;
  return static_cast<int>(length);
}

int CUpdateFile::GetRestartWaitSeconds() const {
  size_t last = blocks_.empty() ? 0 : blocks_.back().size();
  // The division drops the remainder before doubling: 100,000 bytes give 1 * 2 + 8 = 10 seconds.
  return static_cast<int>(last / fmt::kRestartWaitUnit) * 2 + fmt::kRestartWaitBase;
}

void CUpdateFile::SetWaveType(int type) {
  if (type >= 0 && type <= 3) wave_type_ = type;
}

bool CUpdateFile::AddWaveUpdate() {
  if (!from_samples_ || !blocks_.empty()) return false;
  position_ = 0;
  // Filled beforehand, so positions that get no sample keep the fill byte.
  std::vector<uint8_t> block(fmt::kMohBlockSize, fmt::kMohFill);
  for (size_t i = 0; i < fmt::kMohFullRecords; ++i) {
    uint8_t* header = &block[i * fmt::kMohRecordSize];
    header[0] = static_cast<uint8_t>(fmt::kMohDataPerRecord);
    // Each header carries the index of its record's first sample, high byte first.
    fmt::PutBigEndian16(header + 1, static_cast<uint16_t>(fmt::kMohDataPerRecord * i));
    header[3] = 0x00;
  }
  const size_t samples = std::min(content_.size(), fmt::kMohSamples);
  for (size_t s = 0; s < samples; ++s) {
    const size_t record = s / fmt::kMohDataPerRecord;
    if (record < fmt::kMohFullRecords) {
      // With n data bytes per record, sample n goes to the first data byte of record 1, just
      // behind its header.
      block[record * fmt::kMohRecordSize + fmt::kRecordHeaderSize + s % fmt::kMohDataPerRecord] =
          content_[s];
    } else {
      block[fmt::kMohLastSampleOffset] = content_[s];  // sample 65,535
    }
  }
  content_.clear();
  content_.shrink_to_fit();
  uint8_t* marker = &block[fmt::kMohTypeMarkerOffset];
  // Type 2 sets the first marker byte, type 1 the second, type 3 both and type 0 neither.
  marker[0] = (wave_type_ & 2) ? fmt::kMohMarkerSet : fmt::kMohFill;
  marker[1] = (wave_type_ & 1) ? fmt::kMohMarkerSet : fmt::kMohFill;
  marker[2] = fmt::kMohFill;
  marker[3] = fmt::kMohFill;
  total_ = block.size();
  blocks_.push_back(std::move(block));
  complete_ = true;
  return true;
}

void CUpdateFile::AddEndRecords() {
  // The exact block size is required because the copies below go to fixed offsets; they overwrite
  // bytes in place, so the total length stays right.
  if (!from_samples_ || blocks_.size() != 1 || blocks_[0].size() != fmt::kMohBlockSize) return;
  std::vector<uint8_t>& block = blocks_[0];
  std::memcpy(&block[fmt::kMohLastRecordOffset], fmt::kMohLastRecordHeader,
              fmt::kRecordHeaderSize);
  std::memcpy(&block[fmt::kMohEndRecordOffset], fmt::kEndRecord, fmt::kRecordHeaderSize);
}

bool CUpdateFile::WriteBlocks(const std::string& path) const {
  std::string bytes;
  // Block boundaries are not written: the output is the binary records back to back, not the text
  // that ReadFile parses.
  for (const auto& block : blocks_) bytes.append(block.begin(), block.end());
  // Replaced in one step, readable by the user only when new.
  const int error = ReplaceFileAtomically(path, bytes, kKeepModeElsePrivate);
  if (error == 0) return true;
  ReportFileWriteError(path, error);
  return false;
}

}  // namespace nb
