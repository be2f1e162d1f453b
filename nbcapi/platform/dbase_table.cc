#include "nbcapi/platform/dbase_table.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

#include "nbcapi/common/little_endian.h"
#include "nbcapi/common/local_time.h"
#include "nbcapi/platform/dbase_format.h"
#include "nbcapi/platform/dbase_io.h"

namespace nb::dbase {

namespace {

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  return std::string(s.substr(b, e - b));
}

// Two filters pass: none (empty or blank) and kFilterNotDeleted in any letter case. FilterLive
// relies on this when it takes a non-blank filter to mean live records only.
bool ValidFilter(const std::string& filter) {
  std::string f = Trim(filter);
  return f.empty() || EqualNoCase(f, kFilterNotDeleted);
}

// The mask takes values such as 0x03 and 0x83, whose low three bits are 3; 0x30, 0x31 and 0x32
// fail that test and so are named one by one.
bool KnownVersion(uint8_t v) { return (v & 0x07) == 0x03 || v == 0x30 || v == 0x31 || v == 0x32; }

// Chunk size for whole-table reads (pack, index builds).
constexpr size_t kReadChunk = 1 << 20;
// Tables up to this size are read whole for a listing in key order.
constexpr uint64_t kCacheLimit = 16 << 20;


}  // namespace

// Field ---------------------------------------------------------------------

uint8_t* Field::Ptr() { return table_->Record() + offset_; }
// Worked out on each call instead of being kept, since the record buffer can be replaced when the
// table file is reopened.
const uint8_t* Field::Ptr() const { return table_->Record() + offset_; }

// Reads leading blanks, one sign, then digits up to the first other byte: "  -42" gives -42,
// "12.75" gives 12, and a blank field gives 0. The text has no terminator, so each step checks
// width_.
long Field::Long() const {
  const uint8_t* p = Ptr();
  size_t i = 0;
  while (i < width_ && p[i] == ' ') ++i;
  bool negative = false;
  if (i < width_ && (p[i] == '-' || p[i] == '+')) negative = p[i++] == '-';
  long v = 0;
  for (; i < width_ && p[i] >= '0' && p[i] <= '9'; ++i) {
    int digit = p[i] - '0';
    // Up to 254 digits: saturate instead of overflowing.
    v = v > (LONG_MAX - digit) / 10 ? LONG_MAX : v * 10 + digit;
  }
  return negative ? -v : v;
}

int Field::Int() const {
  long v = Long();
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

Tag* Index::FindTag(std::string_view name) {
  return EqualNoCase(tag_.desc_.name, name) ? &tag_ : nullptr;
}

uint32_t Index::KeyCount() const { return file_ ? file_->entry_count() : 0; }

int Index::FullCheck(std::string* reason) {
  if (!file_) {
    *reason = "not open";
    return kErrIndex;
  }
  return file_->FullCheck(reason);
}

// Table ---------------------------------------------------------------------

Table::~Table() { Close(); }

// Records negative codes and kNoOpen in the context; other codes pass through to the caller
// unrecorded.
int Table::Fail(int code) {
  if (code < 0 || code == kNoOpen) ctx_->set_error_code(code);
  return code;
}

namespace {

// Where the extension of the last path component begins (its dot), or npos
// when it has none; a leading dot (".name") starts no extension.
size_t ExtensionDot(const std::string& path) {
  size_t slash = path.rfind('/');
  size_t start = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = path.rfind('.');
  return dot == std::string::npos || dot <= start ? std::string::npos : dot;
}

}  // namespace

// A dot in a directory name doesn't count: "a.b/items" becomes "a.b/items.dbf", while "items.dat"
// stays as it is.
std::string Table::TablePathFor(const std::string& name) {
  return ExtensionDot(name) == std::string::npos ? name + ".dbf" : name;
}

std::string Table::IndexPathFor(const std::string& table_path) {
  size_t dot = ExtensionDot(table_path);
  if (dot == std::string::npos) return table_path + ".mdx";
  std::string ext = table_path.substr(dot + 1);
  // The index extension follows the case of the table's: ITEMS.DBF gives ITEMS.MDX, but items.Dbf
  // gives items.mdx, since one small letter is enough.
  bool upper = !ext.empty() && std::all_of(ext.begin(), ext.end(), [](char c) {
    return !std::islower(static_cast<unsigned char>(c));
  });
  return table_path.substr(0, dot) + (upper ? ".MDX" : ".mdx");
}

// Checks the header and field descriptors against each other and the file size, gathering results
// in locals. The members are assigned only after the last check, so a rejected header leaves them
// untouched.
int Table::ReadHeader(int64_t size) {
  // One read takes the header of the usual table whole.
  std::vector<uint8_t> head(static_cast<size_t>(std::min<int64_t>(std::max<int64_t>(size, 0), 2048)));
  if (head.size() < kHeaderSize || !PreadAll(fd_, head.data(), head.size(), 0)) return kErrData;
  const uint8_t* h = head.data();
  uint8_t version = h[kOffVersion];
  if (!KnownVersion(version)) return kErrData;
  uint32_t count = LoadLe32(h + kOffRecordCount);
  size_t header_length = LoadLe16(h + kOffHeaderLength);
  size_t record_length = LoadLe16(h + kOffRecordLength);
  if (header_length < kHeaderSize + 1 || record_length < 2) return kErrData;
  if (size < static_cast<int64_t>(header_length)) return kErrData;
  std::vector<uint8_t> d(header_length - kHeaderSize);
  if (header_length <= head.size()) {
    std::copy(head.begin() + kHeaderSize, head.begin() + header_length, d.begin());
  } else if (!PreadAll(fd_, d.data(), d.size(), kHeaderSize)) {
    return kErrData;
  }
  std::vector<std::unique_ptr<Field>> fields;
  // Byte 0 of a record is the deletion flag, so the first field starts at 1. Fields of width 10
  // and 5 get offsets 1 and 11 and need a record length of 16.
  size_t off = 0, record_offset = 1;
  while (off < d.size() && d[off] != kHeaderTerminator) {
    if (off + kFieldDescSize > d.size()) return kErrData;
    const uint8_t* f = d.data() + off;
    size_t n = 0;
    while (n < 11 && f[n] != 0) ++n;
    size_t width = f[kOffFieldWidth];
    if (n == 0 || width == 0) return kErrData;
    auto field = std::make_unique<Field>();
    field->table_ = this;
    field->name_.assign(reinterpret_cast<const char*>(f), n);
    for (char& c : field->name_) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    field->type_ = static_cast<char>(f[kOffFieldType]);
    field->offset_ = record_offset;
    field->width_ = width;
    field->decimals_ = f[kOffFieldDecimals];
    fields.push_back(std::move(field));
    off += kFieldDescSize;
    record_offset += width;
    if (record_offset > record_length) return kErrData;
  }
  if (off >= d.size() || fields.empty() || record_offset != record_length) return kErrData;
  // The file size caps the count: with a 97-byte header, 20-byte records and 1000 bytes, (1000 -
  // 97) / 20 = 45, so a header claiming 50 is cut to 45.
  uint64_t fit = (static_cast<uint64_t>(size) - header_length) / record_length;
  if (count > fit) count = static_cast<uint32_t>(fit);
  version_ = version;
  language_ = h[kOffLanguage];
  updated_[0] = 1900 + h[kOffDate];
  updated_[1] = h[kOffDate + 1];
  updated_[2] = h[kOffDate + 2];
  header_length_ = header_length;
  count_ = count;
  fields_ = std::move(fields);
  // The buffer's size serves as the record length from here on.
  record_.assign(record_length, ' ');
  return kOk;
}

std::unique_ptr<Table> Table::Open(Context* ctx, const std::string& name) {
  std::unique_ptr<Table> t(new Table());
  t->ctx_ = ctx;
  t->path_ = TablePathFor(name);
  t->mode_ = ctx->open_mode();
  t->writable_ = !ctx->read_only();
  OpenResult opened = OpenFile(t->path_, t->writable_ ? FileAccess::kReadWrite : FileAccess::kRead,
                               FileCreation::kExisting, &t->fd_);
  if (opened == OpenResult::kDenied && t->writable_ && t->mode_ == OpenMode::kShared) {
    t->writable_ = false;
    opened = OpenFile(t->path_, FileAccess::kRead, FileCreation::kExisting, &t->fd_);
  }
  if (opened != OpenResult::kOpened) {
    t->Fail(opened == OpenResult::kMissing ? kNoOpen : kErrOpen);
    return nullptr;
  }
  FileIdentity st;
  if (!IdentifyFile(t->fd_, &st) || !st.regular) {
    t->Fail(kErrOpen);
    return nullptr;
  }
  t->volume_ = st.volume;
  t->file_id_ = st.file;
  LockKind kind = t->mode_ == OpenMode::kExclusive ? LockKind::kWrite : LockKind::kRead;
  if (!TryLockByte(t->fd_, kModeLockByte, kind)) {
    t->Fail(kErrLock);
    return nullptr;
  }
  // The columns never change; the record count read here is read again under
  // the update lock before anything relies on it.
  int rc = t->ReadHeader(st.size);
  if (rc != kOk) {
    t->Fail(rc);
    return nullptr;
  }
  return t;
}

std::unique_ptr<Table> Table::Create(Context* ctx, const std::string& name,
                                     const std::vector<FieldInfo>& fields) {
  const std::string path = TablePathFor(name);
  if (fields.empty() || fields.size() > 1000) {
    ctx->set_error_code(kErrFieldName);
    return nullptr;
  }
  std::vector<uint8_t> h(kHeaderSize + kFieldDescSize * fields.size() + 2, 0);
  size_t record_length = 1;
  std::vector<std::string> names;
  for (size_t i = 0; i < fields.size(); ++i) {
    const FieldInfo& f = fields[i];
    std::string name = f.name;
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    bool name_ok = !name.empty() && name.size() <= kFieldNameMax &&
                   std::isalpha(static_cast<unsigned char>(name[0])) &&
                   std::all_of(name.begin(), name.end(), [](char c) {
                     return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
                   }) &&
                   std::find(names.begin(), names.end(), name) == names.end();
    bool type_ok = false;
    switch (f.type) {
      case 'C': type_ok = f.width >= 1 && f.width <= 254 && f.decimals == 0; break;
      case 'N':
      case 'F': type_ok = f.width >= 1 && f.width <= 20 && f.decimals >= 0 &&
                          (f.decimals == 0 || f.decimals < f.width - 1); break;
      case 'L': type_ok = f.width == 1 && f.decimals == 0; break;
      case 'D': type_ok = f.width == 8 && f.decimals == 0; break;
      default: break;
    }
    if (!name_ok || !type_ok) {
      ctx->set_error_code(kErrFieldName);
      return nullptr;
    }
    names.push_back(name);
    uint8_t* d = h.data() + kHeaderSize + i * kFieldDescSize;
    std::memcpy(d, name.data(), name.size());
    d[kOffFieldType] = static_cast<uint8_t>(f.type);
    d[kOffFieldWidth] = static_cast<uint8_t>(f.width);
    d[kOffFieldDecimals] = static_cast<uint8_t>(f.decimals);
    record_length += static_cast<size_t>(f.width);
  }
  if (record_length > 65535) {
    ctx->set_error_code(kErrFieldName);
    return nullptr;
  }
  size_t header_length = kHeaderSize + kFieldDescSize * fields.size() + 1;
  const LocalTime today = LocalTime::Now();
  h[kOffVersion] = kVersionDbase3;
  h[kOffDate] = static_cast<uint8_t>(today.year - 1900);
  h[kOffDate + 1] = static_cast<uint8_t>(today.month);
  h[kOffDate + 2] = static_cast<uint8_t>(today.day);
  StoreLe32(h.data() + kOffRecordCount, 0);
  StoreLe16(h.data() + kOffHeaderLength, static_cast<uint16_t>(header_length));
  StoreLe16(h.data() + kOffRecordLength, static_cast<uint16_t>(record_length));
  h[kOffMdxFlag] = 0;
  h[kOffLanguage] = kLanguageCp850;
  h[header_length - 1] = kHeaderTerminator;
  h[header_length] = kEndMark;
  FileHandle fd;
  if (OpenFile(path, FileAccess::kReadWrite, FileCreation::kNew, &fd) != OpenResult::kOpened) {
    ctx->set_error_code(kErrCreate);
    return nullptr;
  }
  bool ok = PwriteAll(fd, h.data(), h.size(), 0);
  CloseFile(fd);
  if (!ok) {
    RemoveFile(path);
    ctx->set_error_code(kErrCreate);
    return nullptr;
  }
  return Open(ctx, path);
}

int Table::Close() {
  if (fd_ == kNoFile) return kOk;
  int rc = Flush();
  index_.reset();
  selected_ = nullptr;
  order_valid_ = false;
  cache_count_ = 0;
  cache_.clear();
  cache_.shrink_to_fit();
  if (!CloseFile(fd_) && rc == kOk) rc = kErrClose;
  fd_ = kNoFile;
  return rc == kOk ? kOk : Fail(rc);
}

Field* Table::GetField(std::string_view name) {
  for (auto& f : fields_) {
    if (EqualNoCase(f->name(), name)) return f.get();
  }
  return nullptr;
}

// Waits for the lock, which readers can share and a writer holds alone. A write request on a
// read-only handle fails without locking.
int Table::LockUpdate(bool write) {
  LockKind kind = write && writable_ ? LockKind::kWrite : LockKind::kRead;
  if (write && !writable_) return kErrWrite;
  return LockByte(fd_, kUpdateLockByte, kind) ? kOk : kErrLock;
}

void Table::UnlockUpdate() { UnlockByte(fd_, kUpdateLockByte); }

int Table::ReopenFile() {
  // Another handle packed the table: the name now belongs to a new file.
  FileHandle fd;
  if (OpenFile(path_, writable_ ? FileAccess::kReadWrite : FileAccess::kRead,
               FileCreation::kExisting, &fd) != OpenResult::kOpened) {
    return kErrOpen;
  }
  FileIdentity st;
  LockKind kind = mode_ == OpenMode::kExclusive ? LockKind::kWrite : LockKind::kRead;
  if (!IdentifyFile(fd, &st) || !st.regular || !TryLockByte(fd, kModeLockByte, kind) ||
      !LockByte(fd, kUpdateLockByte, writable_ ? LockKind::kWrite : LockKind::kRead)) {
    CloseFile(fd);
    return kErrLock;
  }
  // The new file must have the same columns: the handed-out fields point
  // into this table's layout.
  std::vector<std::unique_ptr<Field>> old_fields = std::move(fields_);
  std::vector<uint8_t> old_record = record_;
  FileHandle old_fd = fd_;
  fd_ = fd;
  int rc = ReadHeader(st.size);
  bool same = rc == kOk && fields_.size() == old_fields.size() &&
              record_.size() == old_record.size();
  for (size_t i = 0; same && i < fields_.size(); ++i) {
    same = fields_[i]->name() == old_fields[i]->name() &&
           fields_[i]->Width() == old_fields[i]->Width() &&
           fields_[i]->type() == old_fields[i]->type();
  }
  if (!same) {
    fd_ = old_fd;
    fields_ = std::move(old_fields);
    record_ = std::move(old_record);
    CloseFile(fd);
    return kErrData;
  }
  fields_ = std::move(old_fields);  // keep the handed-out objects
  record_ = std::move(old_record);
  CloseFile(old_fd);
  volume_ = st.volume;
  file_id_ = st.file;
  recno_ = 0;
  order_valid_ = false;
  cache_count_ = 0;
  if (index_) index_->file_.reset();
  return kOk;
}

int Table::SyncWithFile() {
  FileIdentity st;
  if (!IdentifyPath(path_, &st)) return kOk;  // removed: keep what we have
  if (st.volume == volume_ && st.file == file_id_) {
    // Re-read the record count that other handles may have changed.
    uint8_t c[4];
    if (!PreadAll(fd_, c, sizeof c, kOffRecordCount)) return kErrRead;
    uint32_t count = LoadLe32(c);
    int64_t size = st.size;
    if (size < static_cast<int64_t>(header_length_)) return kErrData;
    uint64_t fit = (static_cast<uint64_t>(size) - header_length_) / record_.size();
    count_ = count > fit ? static_cast<uint32_t>(fit) : count;
    return kOk;
  }
  return ReopenFile();
}

bool Table::ReadRecord(uint32_t recno, uint8_t* buf) {
  return PreadAll(fd_, buf, record_.size(),
                  static_cast<int64_t>(header_length_ + static_cast<uint64_t>(recno - 1) *
                                                          record_.size()));
}

// Reads over the buffer, so edits to the previous record must be flushed first, as the moves do.
int Table::LoadRecord(uint32_t recno) {
  if (!ReadRecord(recno, record_.data())) return Fail(kErrRead);
  recno_ = recno;
  changed_ = false;
  appending_ = false;
  return kOk;
}

int Table::WriteCountHeader(uint32_t count) {
  uint8_t h[7];
  const LocalTime today = LocalTime::Now();
  h[0] = static_cast<uint8_t>(today.year - 1900);
  h[1] = static_cast<uint8_t>(today.month);
  h[2] = static_cast<uint8_t>(today.day);
  StoreLe32(h + 3, count);
  return PwriteAll(fd_, h, sizeof h, kOffDate) ? kOk : kErrWrite;
}

long Table::RecCount() {
  if (fd_ == kNoFile) return Fail(kErrParam);
  int rc = LockUpdate(false);
  if (rc == kOk) {
    rc = SyncWithFile();
    UnlockUpdate();
  }
  if (rc != kOk) return Fail(rc);
  return static_cast<long>(count_);
}

int Table::CollectKeys(const Field* key, KeyList* keys) {
  keys->key_length = key->Width();
  keys->keys.clear();
  keys->recnos.clear();
  keys->keys.reserve(static_cast<size_t>(count_) * key->Width());
  keys->recnos.reserve(count_);
  size_t rl = record_.size();
  size_t per_chunk = std::max<size_t>(1, kReadChunk / rl);
  std::vector<uint8_t> buf;
  for (uint32_t first = 1; first <= count_;) {
    size_t n = std::min<size_t>(per_chunk, count_ - first + 1);
    buf.resize(n * rl);
    if (!PreadAll(fd_, buf.data(), buf.size(),
                  static_cast<int64_t>(header_length_ + static_cast<uint64_t>(first - 1) * rl)))
      return kErrRead;
    for (size_t i = 0; i < n; ++i) {
      const char* k = reinterpret_cast<const char*>(buf.data() + i * rl + key->offset_);
      keys->Add(std::string_view(k, key->Width()), static_cast<uint32_t>(first + i));
    }
    first += static_cast<uint32_t>(n);
  }
  return kOk;
}

void Table::MarkStaleIndex() {
  // A change made without the index open leaves that index behind the table;
  // flag it so that its next open rebuilds it.
  if (stale_marked_) return;
  stale_marked_ = true;
  IndexFile::MarkDamaged(IndexPathFor(path_));
}

Index* Table::OpenIndex() {
  if (fd_ == kNoFile) {
    Fail(kErrParam);
    return nullptr;
  }
  int rc = LockUpdate(false);
  if (rc != kOk) {
    Fail(rc);
    return nullptr;
  }
  auto idx = std::make_unique<Index>();
  idx->path_ = IndexPathFor(path_);
  rc = SyncWithFile();
  if (rc == kOk) rc = IndexFile::Open(idx->path_, count_, writable_, &idx->file_);
  UnlockUpdate();
  if (rc != kOk) {
    Fail(rc == kNoOpen || rc == kErrIndex ? rc : kErrIndex);
    return nullptr;
  }
  idx->tag_.desc_ = idx->file_->tag();
  const Field* key = GetField(Trim(idx->tag_.desc_.expression));
  if (!key || key->type() != 'C' || key->Width() != idx->file_->key_length() ||
      !ValidFilter(idx->tag_.desc_.filter)) {
    Fail(kErrIndex);
    return nullptr;
  }
  idx->key_field_ = key;
  selected_ = nullptr;
  order_valid_ = false;
  index_ = std::move(idx);
  return index_.get();
}

Index* Table::CreateIndex(const std::vector<TagDesc>& tags) {
  if (fd_ == kNoFile || !writable_) {
    Fail(kErrParam);
    return nullptr;
  }
  if (mode_ != OpenMode::kExclusive) {
    Fail(kErrLock);
    return nullptr;
  }
  if (tags.size() != 1 || tags[0].name.empty() || tags[0].name.size() > 10 ||
      tags[0].descending || !ValidFilter(tags[0].filter)) {
    Fail(kErrTagInfo);
    return nullptr;
  }
  const Field* key = GetField(Trim(tags[0].expression));
  if (!key || key->type() != 'C') {
    Fail(kErrTagInfo);
    return nullptr;
  }
  index_.reset();
  selected_ = nullptr;
  order_valid_ = false;
  int rc = LockUpdate(true);
  if (rc != kOk) {
    Fail(rc);
    return nullptr;
  }
  auto idx = std::make_unique<Index>();
  idx->path_ = IndexPathFor(path_);
  KeyList keys;
  rc = SyncWithFile();
  if (rc == kOk) rc = CollectKeys(key, &keys);
  if (rc == kOk) {
    SortKeys(&keys);
    rc = IndexFile::Build(idx->path_, tags[0], count_, keys, &idx->file_);
  }
  UnlockUpdate();
  if (rc != kOk) {
    Fail(rc);
    return nullptr;
  }
  idx->tag_.desc_ = idx->file_->tag();
  idx->key_field_ = key;
  index_ = std::move(idx);
  return index_.get();
}

// A pointer other than the open index's own tag, null included, switches back to record order. The
// next Skip in key order looks up the current record.
void Table::SelectTag(Tag* tag) {
  selected_ = (tag && index_ && tag == &index_->tag_) ? tag : nullptr;
  order_valid_ = false;
}

// Deleting a record doesn't remove its key from the index, so StepOrder applies the filter as it
// walks.
bool Table::FilterLive() const {
  return selected_ && !Trim(selected_->desc_.filter).empty();
}

// Brings the index up to date with the table's record count: reopened when
// it is not open, else re-read where another handle changed it.
namespace {
int RefreshIndexFile(std::unique_ptr<IndexFile>* file, const std::string& path, uint32_t count,
                     bool writable) {
  if (*file) {
    int rc = (*file)->Refresh(count);
    if (rc != kOk) file->reset();
    return rc;
  }
  return IndexFile::Open(path, count, writable, file);
}
}  // namespace

int Table::LoadOrder() {
  // Lowered first and raised only at the end, so a failure can't leave a half-loaded order in use.
  order_valid_ = false;
  int rc = LockUpdate(writable_);
  if (rc != kOk) return Fail(rc);
  rc = SyncWithFile();
  if (rc == kOk) rc = RefreshIndexFile(&index_->file_, index_->path_, count_, writable_);
  if (rc == kOk) rc = index_->file_->LoadSortedCompacting(&order_);
  if (rc != kOk) {
    // The index is unusable: flag it so the next open rebuilds it.
    if (index_->file_) {
      index_->file_.reset();
    }
    if (writable_) IndexFile::MarkDamaged(index_->path_);
    UnlockUpdate();
    return Fail(kErrIndex);
  }
  // The records too, while they are few enough: a listing in key order then
  // reads them from memory instead of one read per record. They are as of
  // this moment, like the keys.
  cache_count_ = 0;
  uint64_t bytes = static_cast<uint64_t>(count_) * record_.size();
  if (bytes <= kCacheLimit) {
    cache_.resize(static_cast<size_t>(bytes));
    if (bytes == 0 || PreadAll(fd_, cache_.data(), cache_.size(), header_length_)) {
      cache_count_ = count_;
    }
  }
  UnlockUpdate();
  order_valid_ = true;
  return kOk;
}

// Loads the first usable record at or after a position. With recnos 3, 1, 2, record 1 deleted and
// a live filter, starting at 1 loads record 1, passes over it and stops at record 2 with
// order_pos_ 2. Running out sets recno_ to count_ + 1.
int Table::StepOrder(size_t from) {
  bool live_only = FilterLive();
  for (size_t i = from; i < order_.size(); ++i) {
    uint32_t r = order_.recnos[i];
    if (r > count_) continue;  // cut off by a truncated file
    if (r <= cache_count_) {
      std::memcpy(record_.data(), cache_.data() + static_cast<size_t>(r - 1) * record_.size(),
                  record_.size());
      recno_ = r;
      changed_ = false;
      appending_ = false;
    } else {
      int rc = LoadRecord(r);
      if (rc != kOk) return rc;
    }
    if (live_only && Deleted()) continue;
    order_pos_ = i;
    return kOk;
  }
  order_pos_ = order_.size();
  recno_ = count_ + 1;
  return kEof;
}

int Table::Top() {
  if (fd_ == kNoFile) return Fail(kErrParam);
  int rc = Flush();
  if (rc != kOk) return rc;
  appending_ = false;
  if (selected_) {
    rc = LoadOrder();
    if (rc != kOk) return rc;
    return StepOrder(0);
  }
  if (RecCount() < 0) return ctx_->error_code();
  if (count_ == 0) {
    recno_ = 1;
    return kEof;
  }
  return LoadRecord(1);
}

int Table::Skip() {
  if (fd_ == kNoFile) return Fail(kErrParam);
  if (recno_ == 0) return Top();
  int rc = Flush();
  if (rc != kOk) return rc;
  if (selected_) {
    if (!order_valid_) {
      uint32_t at = recno_;
      rc = LoadOrder();
      if (rc != kOk) return rc;
      auto it = std::find(order_.recnos.begin(), order_.recnos.end(), at);
      if (it == order_.recnos.end()) {
        recno_ = count_ + 1;
        return kEof;
      }
      order_pos_ = static_cast<size_t>(it - order_.recnos.begin());
    }
    if (order_pos_ >= order_.size()) return kEof;
    return StepOrder(order_pos_ + 1);
  }
  // At the end of what this handle knew: another handle may have appended.
  if (recno_ >= count_ && RecCount() < 0) return ctx_->error_code();
  if (recno_ >= count_) {
    recno_ = count_ + 1;
    return kEof;
  }
  return LoadRecord(recno_ + 1);
}

int Table::Go(uint32_t recno) {
  if (fd_ == kNoFile) return Fail(kErrParam);
  int rc = Flush();
  if (rc != kOk) return rc;
  if (recno < 1) return kEntry;
  if (recno > count_ && RecCount() < 0) return ctx_->error_code();
  if (recno > count_) return kEntry;
  order_valid_ = false;
  return LoadRecord(recno);
}

int Table::Seek(std::string_view key) {
  if (fd_ == kNoFile || !selected_) return Fail(kErrParam);
  int rc = Flush();
  if (rc != kOk) return rc;
  rc = LoadOrder();
  if (rc != kOk) return rc;
  std::string k(order_.key_length, ' ');
  std::memcpy(k.data(), key.data(), std::min(key.size(), k.size()));
  size_t lo = 0, hi = order_.size();
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    if (order_.Key(mid) < k) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  rc = StepOrder(lo);
  if (rc != kOk) return rc;
  return order_.Key(order_pos_) == k ? kOk : kAfter;
}

int Table::AppendStart() {
  if (fd_ == kNoFile) return Fail(kErrParam);
  int rc = Flush();
  if (rc != kOk) return rc;
  std::fill(record_.begin(), record_.end(), ' ');
  appending_ = true;
  changed_ = false;
  recno_ = 0;
  return kOk;
}

int Table::Append() {
  if (fd_ == kNoFile || !appending_) return Fail(kErrParam);
  if (!writable_) return Fail(kErrWrite);
  int rc = LockUpdate(true);
  if (rc != kOk) return Fail(rc);
  rc = SyncWithFile();
  if (rc != kOk) {
    UnlockUpdate();
    return Fail(rc);
  }
  uint32_t recno = count_ + 1;
  const Field* key = index_ ? index_->key_field_ : nullptr;
  std::string_view key_bytes;
  if (key) {
    key_bytes = std::string_view(reinterpret_cast<const char*>(record_.data()) + key->offset_,
                                 key->Width());
  }
  int idx_rc = kOk;
  KeyList all;
  bool have_all = false;
  if (index_) {
    idx_rc = RefreshIndexFile(&index_->file_, index_->path_, count_, writable_);
    if (index_->tag_.desc_.unique) {
      // A unique tag needs every key to refuse a duplicate.
      if (idx_rc == kOk) idx_rc = index_->file_->LoadSorted(&all);
      if (idx_rc != kOk) {
        rc = CollectKeys(key, &all);
        if (rc != kOk) {
          UnlockUpdate();
          return Fail(rc);
        }
        SortKeys(&all);
      }
      have_all = true;
      size_t lo = 0, hi = all.size();
      while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (all.Key(mid) < key_bytes) {
          lo = mid + 1;
        } else {
          hi = mid;
        }
      }
      if (lo < all.size() && all.Key(lo) == key_bytes) {
        UnlockUpdate();
        return kUnique;
      }
    }
  }
  // The record and the end mark go first; the header counts the record only
  // once it is whole, so a crash leaves the earlier records as they were.
  record_[0] = kLiveFlag;
  std::vector<uint8_t> out(record_.size() + 1);
  std::memcpy(out.data(), record_.data(), record_.size());
  out.back() = kEndMark;
  int64_t at = static_cast<int64_t>(header_length_ + static_cast<uint64_t>(count_) * record_.size());
  if (!PwriteAll(fd_, out.data(), out.size(), at) || WriteCountHeader(recno) != kOk) {
    UnlockUpdate();
    return Fail(kErrWrite);
  }
  count_ = recno;
  if (index_) {
    bool indexed = false;
    if (idx_rc == kOk && index_->file_) {
      indexed = index_->file_->AppendKey(key_bytes, recno, recno) == kOk;
    }
    if (!indexed) {
      // The index was stale or damaged: rebuild it from the table now.
      if (!have_all || idx_rc != kOk) {
        rc = CollectKeys(key, &all);
      } else {
        all.Add(key_bytes, recno);
        rc = kOk;
      }
      if (rc == kOk) {
        SortKeys(&all);
        rc = IndexFile::Build(index_->path_, index_->tag_.desc_, count_, all, &index_->file_);
      }
      if (rc != kOk) IndexFile::MarkDamaged(index_->path_);
    }
  } else {
    MarkStaleIndex();
  }
  UnlockUpdate();
  recno_ = recno;
  appending_ = false;
  changed_ = false;
  order_valid_ = false;
  return kOk;
}

int Table::Flush() {
  if (fd_ == kNoFile || !changed_ || appending_ || recno_ < 1 || recno_ > count_) {
    changed_ = false;
    return kOk;
  }
  int rc = Write(recno_);
  return rc == kUnique ? kOk : rc;
}

int Table::Write(uint32_t recno) {
  if (fd_ == kNoFile) return Fail(kErrParam);
  cache_count_ = 0;
  if (!writable_) return Fail(kErrWrite);
  int rc = LockUpdate(true);
  if (rc != kOk) return Fail(rc);
  rc = SyncWithFile();
  if (rc == kOk && (recno < 1 || recno > count_)) rc = kEntry;
  std::vector<uint8_t> old(record_.size());
  if (rc == kOk && !ReadRecord(recno, old.data())) rc = kErrRead;
  if (rc == kOk && index_) {
    const Field* key = index_->key_field_;
    std::string_view nk(reinterpret_cast<const char*>(record_.data()) + key->offset_,
                        key->Width());
    std::string_view ok(reinterpret_cast<const char*>(old.data()) + key->offset_, key->Width());
    if (nk != ok) {
      KeyList keys;
      rc = CollectKeys(key, &keys);
      if (rc == kOk && index_->tag_.desc_.unique) {
        for (size_t i = 0; i < keys.size(); ++i) {
          if (keys.recnos[i] != recno && keys.Key(i) == nk) rc = kUnique;
        }
      }
      if (rc == kOk) {
        std::memcpy(keys.keys.data() + static_cast<size_t>(recno - 1) * key->Width(), nk.data(),
                    nk.size());
        SortKeys(&keys);
        if (!PwriteAll(fd_, record_.data(), record_.size(),
                       static_cast<int64_t>(header_length_ +
                                          static_cast<uint64_t>(recno - 1) * record_.size()))) {
          rc = kErrWrite;
        } else if (IndexFile::Build(index_->path_, index_->tag_.desc_, count_, keys,
                                    &index_->file_) != kOk) {
          IndexFile::MarkDamaged(index_->path_);
        }
      }
      UnlockUpdate();
      order_valid_ = false;
      changed_ = false;
      if (rc == kUnique) return kUnique;
      return rc == kOk ? kOk : Fail(rc);
    }
  }
  if (rc == kOk && !PwriteAll(fd_, record_.data(), record_.size(),
                              static_cast<int64_t>(header_length_ + static_cast<uint64_t>(recno - 1) *
                                                                      record_.size())))
    rc = kErrWrite;
  if (rc == kOk && !index_ && old != record_) MarkStaleIndex();
  UnlockUpdate();
  changed_ = false;
  return rc == kOk ? kOk : Fail(rc);
}

bool Table::Deleted() const { return !record_.empty() && record_[0] == kDeletedFlag; }

int Table::WriteFlag(uint8_t flag) {
  if (fd_ == kNoFile || appending_ || recno_ < 1 || recno_ > count_) return Fail(kErrParam);
  record_[0] = flag;
  int rc = LockUpdate(true);
  if (rc != kOk) return Fail(rc);
  FileIdentity st;
  if (IdentifyPath(path_, &st) && (st.file != file_id_ || st.volume != volume_)) {
    rc = kEntry;  // the table was packed meanwhile: the number means another record
  } else if (!PwriteAll(fd_, &flag, 1,
                        static_cast<int64_t>(header_length_ +
                                           static_cast<uint64_t>(recno_ - 1) * record_.size()))) {
    rc = kErrWrite;
  } else if (recno_ <= cache_count_) {
    cache_[static_cast<size_t>(recno_ - 1) * record_.size()] = flag;
  }
  UnlockUpdate();
  return rc == kOk ? kOk : Fail(rc);
}

int Table::Delete() { return WriteFlag(kDeletedFlag); }
int Table::Recall() { return WriteFlag(kLiveFlag); }

int Table::Pack() {
  if (fd_ == kNoFile) return Fail(kErrParam);
  cache_count_ = 0;
  if (!writable_) return Fail(kErrWrite);
  int rc = Flush();
  if (rc != kOk) return rc;
  rc = LockUpdate(true);
  if (rc != kOk) return Fail(rc);
  rc = SyncWithFile();
  if (rc != kOk) {
    UnlockUpdate();
    return Fail(rc);
  }
  recno_ = 0;
  appending_ = false;
  order_valid_ = false;
  size_t rl = record_.size();
  std::vector<uint8_t> data(static_cast<size_t>(count_) * rl);
  if (!data.empty() && !PreadAll(fd_, data.data(), data.size(), header_length_)) {
    UnlockUpdate();
    return Fail(kErrRead);
  }
  std::vector<uint8_t> head(header_length_);
  if (!PreadAll(fd_, head.data(), head.size(), 0)) {
    UnlockUpdate();
    return Fail(kErrRead);
  }
  // Keep the live records, in their order, in place.
  size_t kept = 0;
  for (size_t i = 0; i < count_; ++i) {
    if (data[i * rl] == kDeletedFlag) continue;
    if (kept != i) std::memmove(data.data() + kept * rl, data.data() + i * rl, rl);
    ++kept;
  }
  if (kept == count_) {
    UnlockUpdate();
    return kOk;
  }
  data.resize(kept * rl);
  data.push_back(kEndMark);
  StoreLe32(head.data() + kOffRecordCount, static_cast<uint32_t>(kept));
  std::string tmp;
  FileHandle nfd = CreateUniqueFile(path_ + ".", &tmp);
  if (nfd == kNoFile) {
    UnlockUpdate();
    return Fail(kErrCreate);
  }
  CopyPermissions(fd_, nfd);
  LockKind kind = mode_ == OpenMode::kExclusive ? LockKind::kWrite : LockKind::kRead;
  bool ok = PwriteAll(nfd, head.data(), head.size(), 0) &&
            PwriteAll(nfd, data.data(), data.size(), static_cast<int64_t>(head.size())) &&
            TryLockByte(nfd, kModeLockByte, kind) &&
            LockByte(nfd, kUpdateLockByte, LockKind::kWrite);
  if (!ok) {
    CloseFile(nfd);
    RemoveFile(tmp);
    UnlockUpdate();
    return Fail(kErrWrite);
  }
  // Locked before the rename, so that no other handle sees the new table
  // unlocked; where the rename gives a new handle, locked again.
  if (!RenameOpenFile(&nfd, tmp, path_) || !TryLockByte(nfd, kModeLockByte, kind) ||
      !LockByte(nfd, kUpdateLockByte, LockKind::kWrite)) {
    CloseFile(nfd);
    RemoveFile(tmp);
    UnlockUpdate();
    return Fail(kErrRename);
  }
  // The new file is in place and locked; the old one goes with its locks.
  CloseFile(fd_);
  fd_ = nfd;
  FileIdentity st;
  if (IdentifyFile(fd_, &st)) {
    volume_ = st.volume;
    file_id_ = st.file;
  }
  count_ = static_cast<uint32_t>(kept);
  // Where the rename needed a new handle, another handle may have appended
  // to the new table before it was locked again: then the keys come from
  // the file, not from what was packed.
  bool grew = SyncWithFile() == kOk && count_ != kept;
  if (index_) {
    const Field* key = index_->key_field_;
    KeyList keys;
    keys.key_length = key->Width();
    if (grew) {
      if (CollectKeys(key, &keys) != kOk) keys = KeyList();
    } else {
      for (size_t i = 0; i < kept; ++i) {
        keys.Add(
            std::string_view(reinterpret_cast<const char*>(data.data()) + i * rl + key->offset_,
                             key->Width()),
            static_cast<uint32_t>(i + 1));
      }
    }
    SortKeys(&keys);
    if (IndexFile::Build(index_->path_, index_->tag_.desc_, count_, keys, &index_->file_) != kOk)
      IndexFile::MarkDamaged(index_->path_);
  } else {
    IndexFile::MarkDamaged(IndexPathFor(path_));
  }
  UnlockUpdate();
  return kOk;
}

}  // namespace nb::dbase
