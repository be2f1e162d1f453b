// Our dBASE engine: dBASE III+ tables (.dbf, layout in dbase_format.h) with a
// production index of our own (.mdx beside the table, see dbase_index.h).
//
// The calls are the classic engine's, in C++ form:
//   code4initLow            Context                 (one per owner of tables)
//   code4errorCode/error4set Context::error_code / set_error_code
//   code4accessMode         Context::open_mode      (shared or exclusive)
//   d4open / d4create        Table::Open / Table::Create
//   d4close                  Table::Close (also the destructor)
//   d4field                  Table::GetField
//   d4top / d4skip(1)        Table::Top / Table::Skip  (0 on a record, 3 none)
//   d4goLow(t, n, 1)         Table::Go
//   d4recNoLow / d4recCountDo Table::RecNo / Table::RecCount
//   d4appendStart(t, 0) / d4append / d4flush   Table::AppendStart / Append / Flush
//   d4delete / d4recall / d4deleted            Table::Delete / Recall / Deleted
//   d4pack / d4unlock        Table::Pack / Table::Unlock
//   d4seek                   Table::Seek   (0 found, 2 after, 3 end)
//   d4recWidthLow / d4recordLow / d4writeLow(t, n, 0) / d4changed
//                            Table::RecWidth / Record / Write / Changed
//   i4open(t, 0) / i4create(t, 0, tags)        Table::OpenIndex / CreateIndex
//   i4tag / t4unique / d4tagSelect             Index::FindTag / Tag::Unique / Table::SelectTag
//   f4ptr / f4len / f4decimals / f4long / f4int Field::Ptr / Width / Decimals / Long / Int
//
// Opens are shared or exclusive by the context's open mode, held with
// locks per handle (advisory on Linux, LockFileEx on Windows): a process may hold one table
// twice (two handles, each with its own cursor); an exclusive open fails while
// any other handle has the table, and a shared one while an exclusive one
// does. Every change takes the table's update lock, so appends of two
// processes never interleave, and readers take it shared while they read the
// header or the keys. A record is written before the header counts it, so an
// append never endangers earlier records. A pack writes the packed table to a
// new file and renames it over the old one; a handle that finds its file
// replaced by another handle's pack reopens the new file before it changes
// anything. (No fsync: this guards against a crashed process, not against
// power loss.)
//
// Key expressions are the name of one character column; the only filter
// evaluated is ".NOT. DELETED()", applied as records are read.
//
// Threads: one thread at a time per Table and per Context (callers lock).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "nbcapi/platform/dbase_codes.h"
#include "nbcapi/platform/dbase_index.h"
#include "nbcapi/platform/dbase_io.h"

namespace nb::dbase {

enum class OpenMode { kShared, kExclusive };

class Context {
 public:
  // The last error; calls set it to their negative code (or kNoOpen for a
  // missing file) and leave it alone on success. Callers clear it.
  int error_code() const { return error_code_; }
  void set_error_code(int code) { error_code_ = code; }
  OpenMode open_mode() const { return open_mode_; }
  void set_open_mode(OpenMode mode) { open_mode_ = mode; }
  // Read-only opens (for inspecting tools): nothing is ever written, not even
  // the flag on an index found damaged.
  bool read_only() const { return read_only_; }
  void set_read_only(bool on) { read_only_ = on; }

 private:
  bool read_only_ = false;
  int error_code_ = 0;
  OpenMode open_mode_ = OpenMode::kShared;
};

// A column description (the engine's FIELD4INFO).
struct FieldInfo {
  std::string name;  // 1-10 characters A-Z, 0-9, _
  char type = 'C';   // 'C' character (width 1-254) or 'N' numeric (1-20)
  int width = 1;
  int decimals = 0;
};

class Table;

class Field {
 public:
  const std::string& name() const { return name_; }
  char type() const { return type_; }
  size_t Width() const { return width_; }
  int Decimals() const { return decimals_; }
  // The field's bytes in the table's record buffer (Width() of them).
  uint8_t* Ptr();
  const uint8_t* Ptr() const;
  // The number in the field: leading blanks skipped, optional sign, digits up
  // to the first other byte; 0 when there are none. Clamped to the type.
  long Long() const;
  int Int() const;

 private:
  friend class Table;
  Table* table_ = nullptr;
  std::string name_;
  char type_ = 'C';
  size_t offset_ = 0;
  size_t width_ = 0;
  int decimals_ = 0;
};

class Tag {
 public:
  const TagDesc& desc() const { return desc_; }
  // kUnique (20) when the tag refuses duplicate keys, else 0.
  int Unique() const { return desc_.unique ? kUnique : 0; }

 private:
  friend class Table;
  friend class Index;
  TagDesc desc_;
};

class Index {
 public:
  // The tag of that name (case ignored), or null.
  Tag* FindTag(std::string_view name);
  // The index's one tag.
  Tag* tag() { return &tag_; }
  const std::string& path() const { return path_; }
  // Keys held, and a check of every page, of the order and of the record
  // numbers: 0, or kErrIndex with the reason.
  uint32_t KeyCount() const;
  int FullCheck(std::string* reason);

 private:
  friend class Table;
  std::string path_;
  std::unique_ptr<IndexFile> file_;
  Tag tag_;
  const Field* key_field_ = nullptr;
};

class Table {
 public:
  ~Table();
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  // Opens the table `name` (TablePathFor) in the context's open mode. Null on
  // failure, with the context's error code kNoOpen (70) for a missing file,
  // kErrLock when the mode conflicts with another handle, kErrData for a file
  // that is not a dBASE table, kErrOpen otherwise. The index is not opened.
  static std::unique_ptr<Table> Open(Context* ctx, const std::string& name);
  // Creates a new table `name` (TablePathFor; failing when the file exists)
  // and opens it in the context's mode. Null on failure (kErrCreate,
  // kErrFieldName).
  static std::unique_ptr<Table> Create(Context* ctx, const std::string& name,
                                       const std::vector<FieldInfo>& fields);
  // The file of the table `name`: as given when its last path component has
  // an extension, otherwise with the default extension ".dbf" appended, as
  // dBASE engines do (other readers know tables by it).
  static std::string TablePathFor(const std::string& name);
  // The production index path: the last extension replaced by ".mdx"
  // (".MDX" for an upper-case one), or ".mdx" appended.
  static std::string IndexPathFor(const std::string& table_path);

  // Writes a changed record, closes index and table. 0, or a negative code.
  int Close();

  // The table's file (TablePathFor of the name opened).
  const std::string& path() const { return path_; }
  // Header facts as read at open: version byte, language driver byte, and the
  // date of the last update (year, month, day).
  uint8_t version() const { return version_; }
  uint8_t language() const { return language_; }
  const int* updated() const { return updated_; }
  const std::vector<std::unique_ptr<Field>>& fields() const { return fields_; }
  Field* GetField(std::string_view name);  // case ignored; null when missing

  // Navigation, in the selected tag's order, else in record order. A record
  // is read into the buffer. Top/Skip: 0 on a record, kEof when none; Go: 0,
  // or kEntry when no record has that number. Negative codes on failure.
  int Top();
  int Skip();
  int Go(uint32_t recno);
  // Seek: the first record whose key equals `key` (blank-padded): 0; the next
  // greater one: kAfter; none: kEof. Needs a selected tag.
  int Seek(std::string_view key);
  // The current record number; 0 before any positioning, RecCount() + 1 at the end.
  uint32_t RecNo() const { return recno_; }
  // Records in the file, read now; negative on error.
  long RecCount();

  int AppendStart();  // blank record buffer; 0
  // Appends the buffer as a new record and indexes it. 0; kUnique when the
  // unique tag has the key (nothing written); negative on failure.
  int Append();
  // Writes a changed current record. 0 or negative.
  int Flush();
  // Marks the current record deleted, or live again, and writes the mark.
  int Delete();
  int Recall();
  bool Deleted() const;
  // Removes the deleted records, renumbering the rest, and rebuilds the open
  // index. The cursor is on no record afterwards. 0 or negative.
  int Pack();
  int Unlock() { return kOk; }  // no read locks outlive a call

  size_t RecWidth() const { return record_.size(); }
  uint8_t* Record() { return record_.data(); }
  // Writes the buffer over record `recno`, keeping the index right. 0;
  // kUnique when the new key exists in another record (nothing written).
  int Write(uint32_t recno);
  void Changed() { changed_ = true; }

  // The production index. OpenIndex: null with error kNoOpen when the file is
  // missing, kErrIndex when it is invalid for this table. CreateIndex builds
  // it anew from the table (one tag); needs an exclusive open.
  Index* OpenIndex();
  Index* CreateIndex(const std::vector<TagDesc>& tags);
  Index* index() { return index_.get(); }
  // Orders navigation by the tag (null: record order).
  void SelectTag(Tag* tag);

 private:
  Table() = default;
  int ReadHeader(int64_t size);
  bool ReadRecord(uint32_t recno, uint8_t* buf);
  int LoadRecord(uint32_t recno);
  int LockUpdate(bool write);
  void UnlockUpdate();
  int SyncWithFile();
  int ReopenFile();
  int WriteCountHeader(uint32_t count);
  int LoadOrder();
  int StepOrder(size_t from);
  bool FilterLive() const;
  int CollectKeys(const Field* key, KeyList* keys);
  void MarkStaleIndex();
  int WriteFlag(uint8_t flag);
  int Fail(int code);

  Context* ctx_ = nullptr;
  std::string path_;
  FileHandle fd_ = kNoFile;
  bool writable_ = false;
  OpenMode mode_ = OpenMode::kShared;
  // Which file fd_ is, to tell when another handle's pack replaced it.
  uint64_t volume_ = 0;
  uint64_t file_id_ = 0;
  size_t header_length_ = 0;
  uint8_t version_ = 0;
  uint8_t language_ = 0;
  int updated_[3] = {0, 0, 0};
  uint32_t count_ = 0;
  std::vector<std::unique_ptr<Field>> fields_;
  std::vector<uint8_t> record_;
  uint32_t recno_ = 0;
  bool changed_ = false;
  bool appending_ = false;
  std::unique_ptr<Index> index_;
  Tag* selected_ = nullptr;
  // Keys in tag order, loaded by Top or Seek; the cursor's place in them.
  KeyList order_;
  bool order_valid_ = false;
  size_t order_pos_ = 0;
  bool stale_marked_ = false;
  // The first cache_count_ records as of the last load of the keys.
  std::vector<uint8_t> cache_;
  uint32_t cache_count_ = 0;
};

}  // namespace nb::dbase
