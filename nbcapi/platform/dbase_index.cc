#include "nbcapi/platform/dbase_index.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <numeric>

#include "nbcapi/common/little_endian.h"
#include "nbcapi/platform/dbase_codes.h"
#include "nbcapi/platform/dbase_format.h"
#include "nbcapi/platform/dbase_io.h"

namespace nb::dbase {

namespace {

// CRC-32 tables for slicing by 8 bytes at a time.
struct CrcTables {
  // t[0] advances the CRC by one byte; t[s][b] is the effect of byte b followed by s zero bytes,
  // which lets eight lookups replace eight steps.
  uint32_t t[8][256];
  CrcTables() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      // One round per bit, lowest bit first, as the reflected form of the polynomial requires.
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i) {
      // Feeds one more zero byte through the entry of the table before, so the tables must be
      // filled in rising order of s.
      for (int s = 1; s < 8; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
    }
  }
};
// The local static is built on first use, and the language makes that initialisation happen once
// even with several threads.
const CrcTables& Tables() {
  static const CrcTables tables;
  return tables;
}

// A tail this long is merged into the sorted run when the keys are next read
// through a writable handle: the rewrite costs O(n) once per so many appends.
constexpr uint32_t kCompactTail = 512;

// Bytes compare as unsigned values, without regard to any code page. The record number breaks
// ties, so equal keys still have one definite order, which the sort, the merge and the run test in
// AppendKey all share.
bool KeyLess(const KeyList& l, size_t a, size_t b) {
  int c = std::memcmp(l.keys.data() + a * l.key_length, l.keys.data() + b * l.key_length,
                      l.key_length);
  if (c != 0) return c < 0;
  return l.recnos[a] < l.recnos[b];
}

// Stops at the first NUL or at the field's end, so a field filled completely is still read within
// its bounds.
std::string FixedText(const uint8_t* p, size_t size) {
  size_t n = 0;
  while (n < size && p[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(p), n);
}

// Copies at most size - 1 bytes, which keeps a closing NUL; longer text is cut.
void PutFixedText(uint8_t* p, size_t size, const std::string& s) {
  std::memset(p, 0, size);
  std::memcpy(p, s.data(), std::min(s.size(), size - 1));
}

// The CRC of a page covers the entries in use; the count must fit the page
// and the rest of the page must be zero, so a damaged count shows too.
bool PageIntact(const uint8_t* page, size_t key_length) {
  uint32_t count = LoadLe32(page);
  // Bounding the count first keeps the CRC range inside the page. With 10-byte keys an entry takes
  // 14 bytes, so 292 fit and use 292 * 14 = 4088 bytes, the whole area after the page head.
  if (count > IdxEntriesPerPage(key_length)) return false;
  size_t used = count * (key_length + 4);
  if (Crc32(page + kIdxPageHead, used) != LoadLe32(page + kIdxPageOffCrc)) return false;
  const uint8_t* end = page + kIdxPageSize;
  return std::find_if(page + kIdxPageHead + used, end, [](uint8_t b) { return b != 0; }) == end;
}

}  // namespace

// Pads a short key with blanks and cuts a long one, so entries stay at a fixed stride. key_length
// must be set before the first call.
void KeyList::Add(std::string_view key, uint32_t recno) {
  size_t at = keys.size();
  keys.resize(at + key_length, ' ');
  std::memcpy(keys.data() + at, key.data(), std::min(key.size(), key_length));
  recnos.push_back(recno);
}

// Sorts entry numbers instead of the keys themselves, then copies each fixed-width key once into
// its final place. The entry numbers are 32 bits wide, like the counts in the file.
void SortKeys(KeyList* list) {
  std::vector<uint32_t> order(list->size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(),
            [list](uint32_t a, uint32_t b) { return KeyLess(*list, a, b); });
  KeyList sorted;
  sorted.key_length = list->key_length;
  sorted.keys.resize(list->keys.size());
  sorted.recnos.resize(list->size());
  for (size_t i = 0; i < order.size(); ++i) {
    std::memcpy(sorted.keys.data() + i * list->key_length,
                list->keys.data() + order[i] * list->key_length, list->key_length);
    sorted.recnos[i] = list->recnos[order[i]];
  }
  *list = std::move(sorted);
}

uint32_t Crc32(const uint8_t* data, size_t size) { return Crc32Extend(0, data, size); }

uint32_t Crc32Extend(uint32_t crc, const uint8_t* data, size_t size) {
  const auto& t = Tables().t;
  // Undoes the final inversion of the previous call, so that a continued CRC equals one taken over
  // the joined bytes. A crc of 0 starts afresh.
  uint32_t c = crc ^ 0xFFFFFFFFu;
  while (size >= 8) {
    // The running CRC affects just the first four of the eight bytes. The first byte has seven
    // more after it, hence t[7]; the last has none, hence t[0].
    uint32_t lo = c ^ LoadLe32(data);
    uint32_t hi = LoadLe32(data + 4);
    c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
        t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
    data += 8;
    size -= 8;
  }
  while (size-- > 0) c = t[0][(c ^ *data++) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

IndexFile::~IndexFile() {
  CloseFile(fd_);
}

// Rounds up: at 292 entries per page, 293 entries need 2 pages and 0 entries need none.
uint32_t IndexFile::PagesFor(uint32_t entries) const {
  size_t per = IdxEntriesPerPage(key_length_);
  return static_cast<uint32_t>((entries + per - 1) / per);
}

int IndexFile::Open(const std::string& path, uint32_t table_records, bool writable,
                    std::unique_ptr<IndexFile>* out) {
  out->reset();
  FileHandle fd;
  OpenResult opened = OpenFile(path, writable ? FileAccess::kReadWrite : FileAccess::kRead,
                               FileCreation::kExisting, &fd);
  if (opened == OpenResult::kDenied && writable) {
    writable = false;
    opened = OpenFile(path, FileAccess::kRead, FileCreation::kExisting, &fd);
  }
  if (opened != OpenResult::kOpened) return opened == OpenResult::kMissing ? kNoOpen : kErrOpen;
  std::unique_ptr<IndexFile> idx(new IndexFile());
  idx->fd_ = fd;
  idx->writable_ = writable;
  idx->path_ = path;
  // No fstat: a file that is not a regular one, or one too short for its
  // pages, fails the reads below.
  int rc = idx->ReadHeader(table_records);
  if (rc != kOk) return rc;
  *out = std::move(idx);
  return kOk;
}

int IndexFile::Refresh(uint32_t table_records) {
  // A file replaced under this handle is not followed here: the record count
  // in its header then stops matching the table's, which the next open of the
  // index reports and the next append repairs.
  uint8_t h[kIdxHeaderSize];
  if (!PreadAll(fd_, h, sizeof h, 0)) return kErrIndex;
  // An identical header means the cached fields still hold, so nothing is parsed again. The table
  // may have grown meanwhile without the index, which is why the record count is still compared.
  if (header_.size() == sizeof h && std::memcmp(h, header_.data(), sizeof h) == 0) {
    return record_count_ == table_records ? kOk : kErrIndex;
  }
  return ReadHeader(table_records, h);
}

// Clears the cached header first, so that after a failure the next Refresh parses again instead of
// taking the short way. Fields are assigned while the checks run: after kErrIndex they may be
// partly replaced and must not be used.
int IndexFile::ReadHeader(uint32_t table_records, const uint8_t* preread) {
  header_.clear();
  uint8_t h[kIdxHeaderSize];
  if (preread) {
    std::memcpy(h, preread, sizeof h);
  } else if (!PreadAll(fd_, h, sizeof h, 0)) {
    return kErrIndex;
  }
  if (std::memcmp(h + kIdxOffMagic, kIdxMagic, sizeof kIdxMagic) != 0) return kErrIndex;
  // The fields below mean nothing until the magic and the CRC have both matched.
  if (Crc32(h, kIdxOffHeaderCrc) != LoadLe32(h + kIdxOffHeaderCrc)) return kErrIndex;
  if (LoadLe32(h + kIdxOffVersion) != kIdxVersion) return kErrIndex;
  if (LoadLe32(h + kIdxOffPageSize) != kIdxPageSize) return kErrIndex;
  key_length_ = LoadLe16(h + kIdxOffKeyLength);
  flags_ = LoadLe16(h + kIdxOffFlags);
  record_count_ = LoadLe32(h + kIdxOffRecordCount);
  entry_count_ = LoadLe32(h + kIdxOffEntryCount);
  sorted_count_ = LoadLe32(h + kIdxOffSortedCount);
  // The upper limit keeps an entry within 254 + 4 = 258 bytes, the size of the buffer in
  // AppendKey.
  if (key_length_ < 1 || key_length_ > 254) return kErrIndex;
  if (flags_ & (kIdxDamaged | kIdxDescending)) return kErrIndex;
  // Demands one entry per table record, so an index that left out some records, by a filter for
  // instance, is refused.
  if (sorted_count_ > entry_count_ || entry_count_ != record_count_) return kErrIndex;
  if (record_count_ != table_records) return kErrIndex;
  tag_.name = FixedText(h + kIdxOffTagName, kIdxTagNameSize);
  tag_.expression = FixedText(h + kIdxOffKeyExpr, kIdxExprSize);
  tag_.filter = FixedText(h + kIdxOffFilter, kIdxExprSize);
  tag_.unique = (flags_ & kIdxUnique) != 0;
  tag_.descending = false;
  generation_ = LoadLe32(h + kIdxOffGeneration);
  if (tag_.name.empty() || tag_.expression.empty()) return kErrIndex;
  if (kIdxOffLastKey + key_length_ > kIdxOffHeaderCrc) return kErrIndex;
  last_page_crc_ = LoadLe32(h + kIdxOffLastPageCrc);
  last_recno_ = LoadLe32(h + kIdxOffLastRecno);
  last_key_.assign(h + kIdxOffLastKey, h + kIdxOffLastKey + key_length_);
  header_.assign(h, h + sizeof h);
  return kOk;
}

int IndexFile::ReadPage(uint32_t page, std::vector<uint8_t>* buf) {
  buf->resize(kIdxPageSize);
  if (!PreadAll(fd_, buf->data(), kIdxPageSize,
                static_cast<int64_t>(kIdxHeaderSize + static_cast<uint64_t>(page) * kIdxPageSize)))
    return kErrIndex;
  const uint8_t* p = buf->data();
  if (!PageIntact(p, key_length_)) return kErrIndex;
  size_t per = IdxEntriesPerPage(key_length_);
  uint32_t pages = PagesFor(entry_count_);
  uint32_t expect = page + 1 < pages ? static_cast<uint32_t>(per)
                                     : entry_count_ - static_cast<uint32_t>(per) * page;
  if (LoadLe32(p) != expect) return kErrIndex;
  return kOk;
}

// Writes the header from the cached fields, so these must be up to date beforehand.
int IndexFile::WriteHeader(bool damaged) {
  uint8_t h[kIdxHeaderSize] = {};
  std::memcpy(h + kIdxOffMagic, kIdxMagic, sizeof kIdxMagic);
  StoreLe32(h + kIdxOffVersion, kIdxVersion);
  StoreLe32(h + kIdxOffPageSize, kIdxPageSize);
  StoreLe32(h + kIdxOffRecordCount, record_count_);
  StoreLe32(h + kIdxOffEntryCount, entry_count_);
  StoreLe32(h + kIdxOffSortedCount, sorted_count_);
  StoreLe16(h + kIdxOffKeyLength, static_cast<uint16_t>(key_length_));
  uint16_t flags = (tag_.unique ? kIdxUnique : 0) | (damaged ? kIdxDamaged : 0);
  StoreLe16(h + kIdxOffFlags, flags);
  PutFixedText(h + kIdxOffTagName, kIdxTagNameSize, tag_.name);
  PutFixedText(h + kIdxOffKeyExpr, kIdxExprSize, tag_.expression);
  PutFixedText(h + kIdxOffFilter, kIdxExprSize, tag_.filter);
  StoreLe32(h + kIdxOffGeneration, generation_);
  StoreLe32(h + kIdxOffLastPageCrc, last_page_crc_);
  StoreLe32(h + kIdxOffLastRecno, last_recno_);
  // The first header of a new file is written before there is a last key; its place then stays
  // zero.
  if (last_key_.size() == key_length_) std::memcpy(h + kIdxOffLastKey, last_key_.data(), key_length_);
  StoreLe32(h + kIdxOffHeaderCrc, Crc32(h, kIdxOffHeaderCrc));
  // Forgets the cached copy before writing: after a failed or a damaged-flag write, the next
  // Refresh has to parse what the file really holds.
  header_.clear();
  if (!PwriteAll(fd_, h, sizeof h, 0)) return kErrWrite;
  if (!damaged) header_.assign(h, h + sizeof h);
  return kOk;
}

// Best effort: the result of the write is ignored, and a read-only handle leaves the file as it
// is.
void IndexFile::Poison() {
  if (writable_) WriteHeader(true);
}

void IndexFile::MarkDamaged(const std::string& path) {
  FileHandle fd;
  if (OpenFile(path, FileAccess::kReadWrite, FileCreation::kExisting, &fd) != OpenResult::kOpened)
    return;
  uint8_t h[kIdxHeaderSize];
  FileIdentity st;
  if (IdentifyFile(fd, &st) && st.regular && PreadAll(fd, h, sizeof h, 0) &&
      std::memcmp(h, kIdxMagic, sizeof kIdxMagic) == 0) {
    StoreLe16(h + kIdxOffFlags, LoadLe16(h + kIdxOffFlags) | kIdxDamaged);
    StoreLe32(h + kIdxOffHeaderCrc, Crc32(h, kIdxOffHeaderCrc));
    PwriteAll(fd, h, sizeof h, 0);
  }
  CloseFile(fd);
}

int IndexFile::Build(const std::string& path, const TagDesc& tag, uint32_t table_records,
                     const KeyList& sorted, std::unique_ptr<IndexFile>* out) {
  out->reset();
  if (tag.name.empty() || tag.name.size() > 10 || tag.expression.empty() ||
      tag.expression.size() >= kIdxExprSize || tag.filter.size() >= kIdxExprSize ||
      tag.descending || sorted.key_length < 1 || sorted.key_length > 254)
    return kErrTagInfo;
  FileHandle fd;
  if (OpenFile(path, FileAccess::kReadWrite, FileCreation::kAlways, &fd) != OpenResult::kOpened)
    return kErrCreate;
  std::unique_ptr<IndexFile> idx(new IndexFile());
  idx->fd_ = fd;
  idx->writable_ = true;
  idx->path_ = path;
  idx->tag_ = tag;
  idx->key_length_ = sorted.key_length;
  FileIdentity st;
  if (!IdentifyFile(fd, &st) || !st.regular) return kErrCreate;
  int rc = idx->Rewrite(sorted, table_records);
  if (rc != kOk) return rc;
  *out = std::move(idx);
  return kOk;
}

int IndexFile::Rewrite(const KeyList& sorted, uint32_t table_records) {
  if (!writable_) return kErrWrite;
  if (sorted.key_length != key_length_) return kErrParam;
  // Flag the file damaged first: a crash in the middle of the rewrite leaves
  // an index that the next open rebuilds. The new generation tells other
  // handles that every page may have changed.
  ++generation_;
  if (WriteHeader(true) != kOk) return kErrWrite;
  size_t per = IdxEntriesPerPage(key_length_);
  uint32_t n = static_cast<uint32_t>(sorted.size());
  uint32_t pages = PagesFor(n);
  std::vector<uint8_t> body(static_cast<size_t>(pages) * kIdxPageSize, 0);
  size_t entry_size = key_length_ + 4;
  for (uint32_t pg = 0; pg < pages; ++pg) {
    uint8_t* p = body.data() + static_cast<size_t>(pg) * kIdxPageSize;
    uint32_t first = static_cast<uint32_t>(pg * per);
    uint32_t count = static_cast<uint32_t>(std::min<size_t>(per, n - first));
    StoreLe32(p, count);
    for (uint32_t i = 0; i < count; ++i) {
      uint8_t* e = p + kIdxPageHead + i * entry_size;
      std::memcpy(e, sorted.keys.data() + static_cast<size_t>(first + i) * key_length_,
                  key_length_);
      StoreLe32(e + key_length_, sorted.recnos[first + i]);
    }
    last_page_crc_ = Crc32(p + kIdxPageHead, count * entry_size);
    StoreLe32(p + kIdxPageOffCrc, last_page_crc_);
  }
  if (n > 0) {
    last_key_.assign(sorted.keys.end() - static_cast<long>(key_length_), sorted.keys.end());
    last_recno_ = sorted.recnos.back();
  } else {
    last_key_.assign(key_length_, 0);
    last_recno_ = 0;
    last_page_crc_ = 0;
  }
  if (!body.empty() && !PwriteAll(fd_, body.data(), body.size(), kIdxHeaderSize))
    return kErrWrite;
  if (!TruncateFile(fd_, static_cast<int64_t>(kIdxHeaderSize + body.size()))) return kErrWrite;
  record_count_ = table_records;
  entry_count_ = n;
  sorted_count_ = n;
  return WriteHeader(false);
}

int IndexFile::LoadSorted(KeyList* out) {
  out->key_length = key_length_;
  // Emptied up front and filled after the page checks, so a failed check hands back no keys.
  out->keys.clear();
  out->recnos.clear();
  uint32_t pages = PagesFor(entry_count_);
  std::vector<uint8_t> body(static_cast<size_t>(pages) * kIdxPageSize);
  if (!body.empty() && !PreadAll(fd_, body.data(), body.size(), kIdxHeaderSize)) {
    Poison();
    return kErrIndex;
  }
  size_t per = IdxEntriesPerPage(key_length_);
  size_t entry_size = key_length_ + 4;
  KeyList all;
  all.key_length = key_length_;
  all.keys.reserve(static_cast<size_t>(entry_count_) * key_length_);
  all.recnos.reserve(entry_count_);
  for (uint32_t pg = 0; pg < pages; ++pg) {
    const uint8_t* p = body.data() + static_cast<size_t>(pg) * kIdxPageSize;
    uint32_t expect = pg + 1 < pages ? static_cast<uint32_t>(per)
                                     : entry_count_ - static_cast<uint32_t>(per) * pg;
    // Three checks: the page's own CRC, its count against the header, and the last page's CRC
    // against the header's copy. An append cut off between page and header fails here: the page
    // says 9 entries where the header implies 8.
    if (!PageIntact(p, key_length_) || LoadLe32(p) != expect ||
        (pg + 1 == pages && LoadLe32(p + kIdxPageOffCrc) != last_page_crc_)) {
      Poison();
      return kErrIndex;
    }
    for (uint32_t i = 0; i < expect; ++i) {
      const uint8_t* e = p + kIdxPageHead + i * entry_size;
      uint32_t recno = LoadLe32(e + key_length_);
      // Record numbers start at 1. FullCheck relies on this range when it uses them as positions
      // in its table.
      if (recno < 1 || recno > record_count_) {
        Poison();
        return kErrIndex;
      }
      all.keys.insert(all.keys.end(), e, e + key_length_);
      all.recnos.push_back(recno);
    }
  }
  // Without a tail the entries are returned in file order; that the run really is sorted is tested
  // in FullCheck, not here.
  if (sorted_count_ == entry_count_) {
    *out = std::move(all);
    return kOk;
  }
  // Merge the sorted run with the sorted tail.
  std::vector<uint32_t> tail(entry_count_ - sorted_count_);
  // Numbers the tail entries by their position in the file: with 5 entries of which 3 are sorted,
  // tail becomes {3, 4}.
  std::iota(tail.begin(), tail.end(), sorted_count_);
  std::sort(tail.begin(), tail.end(),
            [&all](uint32_t a, uint32_t b) { return KeyLess(all, a, b); });
  out->keys.reserve(all.keys.size());
  out->recnos.reserve(all.size());
  size_t a = 0, t = 0;
  auto take = [&](size_t i) {
    out->keys.insert(out->keys.end(), all.keys.begin() + i * key_length_,
                     all.keys.begin() + (i + 1) * key_length_);
    out->recnos.push_back(all.recnos[i]);
  };
  while (a < sorted_count_ || t < tail.size()) {
    // Takes from the run while its key is smaller or the tail is used up. Run B D F with tail E A,
    // sorted to A E, gives A, B, D, E, F.
    if (t == tail.size() || (a < sorted_count_ && KeyLess(all, a, tail[t]))) {
      take(a++);
    } else {
      take(tail[t++]);
    }
  }
  return kOk;
}

int IndexFile::LoadSortedCompacting(KeyList* out) {
  int rc = LoadSorted(out);
  // With 10000 entries, a sorted count of 9488 leaves a tail of 512 and triggers the rewrite; 9489
  // does not.
  if (rc == kOk && writable_ && entry_count_ - sorted_count_ >= kCompactTail) {
    // A failed rewrite leaves the file flagged damaged; the keys in hand are
    // still right, and the next open rebuilds the file.
    Rewrite(*out, record_count_);
  }
  return rc;
}

int IndexFile::AppendKey(std::string_view key, uint32_t recno, uint32_t new_record_count) {
  if (!writable_) return kErrWrite;
  size_t per = IdxEntriesPerPage(key_length_);
  size_t entry_size = key_length_ + 4;
  uint32_t in_page = static_cast<uint32_t>(entry_count_ % per);
  uint32_t page = static_cast<uint32_t>(entry_count_ / per);
  int64_t page_at = static_cast<int64_t>(kIdxHeaderSize + static_cast<uint64_t>(page) * kIdxPageSize);
  uint8_t e[258];
  std::memset(e, ' ', key_length_);
  std::memcpy(e, key.data(), std::min(key.size(), key_length_));
  StoreLe32(e + key_length_, recno);
  // Keys that arrive in order (times written year first) extend the sorted
  // run, so nothing needs merging later.
  bool extends_run = sorted_count_ == entry_count_;
  if (extends_run && entry_count_ > 0) {
    int c = std::memcmp(last_key_.data(), e, key_length_);
    extends_run = c < 0 || (c == 0 && last_recno_ < recno);
  }
  // The page is written without being read: the entry goes after the ones in
  // use, and the page's CRC, kept in the header too, grows by it. The header
  // goes last; a crash before it leaves a page that disagrees with the header.
  bool ok;
  uint32_t crc;
  if (in_page == 0) {
    std::vector<uint8_t> p(kIdxPageSize, 0);
    std::memcpy(p.data() + kIdxPageHead, e, entry_size);
    crc = Crc32(e, entry_size);
    StoreLe32(p.data(), 1);
    StoreLe32(p.data() + kIdxPageOffCrc, crc);
    ok = PwriteAll(fd_, p.data(), p.size(), page_at);
  } else {
    crc = Crc32Extend(last_page_crc_, e, entry_size);
    uint8_t head[kIdxPageHead];
    StoreLe32(head, in_page + 1);
    StoreLe32(head + kIdxPageOffCrc, crc);
    ok = PwriteAll(fd_, e, entry_size,
                   page_at + static_cast<int64_t>(kIdxPageHead + in_page * entry_size)) &&
         PwriteAll(fd_, head, sizeof head, page_at);
  }
  if (!ok) {
    Poison();
    return kErrWrite;
  }
  ++entry_count_;
  if (extends_run) sorted_count_ = entry_count_;
  record_count_ = new_record_count;
  last_page_crc_ = crc;
  last_recno_ = recno;
  last_key_.assign(e, e + key_length_);
  return WriteHeader(false);
}

int IndexFile::FullCheck(std::string* reason) {
  KeyList keys;
  uint32_t saved_sorted = sorted_count_;
  bool saved_writable = writable_;
  writable_ = false;  // a check never marks or rewrites the file
  int rc = LoadSorted(&keys);
  writable_ = saved_writable;
  if (rc != kOk) {
    *reason = "a page fails its check";
    return kErrIndex;
  }
  // The sorted run, read on its own, must be in order.
  KeyList run;
  run.key_length = key_length_;
  std::vector<uint8_t> page;
  size_t per = IdxEntriesPerPage(key_length_);
  size_t entry_size = key_length_ + 4;
  for (uint32_t i = 0; i < saved_sorted; ++i) {
    uint32_t pg = static_cast<uint32_t>(i / per);
    // Reads the run again page by page, because the list from LoadSorted may be merged with the
    // tail and no longer shows the order in the file.
    if (i % per == 0 && ReadPage(pg, &page) != kOk) {
      *reason = "a page fails its check";
      return kErrIndex;
    }
    const uint8_t* e = page.data() + kIdxPageHead + (i % per) * entry_size;
    run.keys.insert(run.keys.end(), e, e + key_length_);
    run.recnos.push_back(LoadLe32(e + key_length_));
    // The comparison is strict, so a repeated pair of key and record number fails as well.
    if (i > 0 && !KeyLess(run, i - 1, i)) {
      *reason = "the sorted keys are out of order";
      return kErrIndex;
    }
  }
  // One slot more than there are records, since numbering starts at 1; slot 0 stays unused. When
  // entry and record counts match, as ReadHeader demands, finding no duplicate means that no
  // record is absent from the index either.
  std::vector<bool> seen(record_count_ + 1, false);
  for (uint32_t r : keys.recnos) {
    if (seen[r]) {
      *reason = "a record is indexed twice";
      return kErrIndex;
    }
    seen[r] = true;
  }
  return kOk;
}

}  // namespace nb::dbase
