// The production index file (.mdx) of a table, in our own format (layout in
// dbase_format.h): one tag, its keys with record numbers, a sorted run and a
// tail of keys appended since the run was last written.
//
// Appending a key touches the last page and the header only, so its cost does
// not grow with the table; reading the keys in order sorts the tail and merges
// it into the run. Every page carries a CRC that is checked whenever the page
// is read; a failed check makes the index "invalid" (kErrIndex), as do a
// foreign magic number, a record count that differs from the table's, and the
// damaged flag a writer sets before it rewrites the file in place (so a crash
// in the middle of a rewrite is detected, never read as valid).
//
// Not thread-safe; the owning table serialises access and holds the table's
// update lock around every call that reads or writes the file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "nbcapi/platform/dbase_io.h"

namespace nb::dbase {

// What a tag is built from.
struct TagDesc {
  std::string name;        // at most 10 characters
  std::string expression;  // the key: one character column's name
  std::string filter;      // empty, or ".NOT. DELETED()"
  bool unique = false;
  bool descending = false;  // stored; only ascending tags are built
};

// Keys with their record numbers; `keys` holds key_length bytes per entry.
struct KeyList {
  size_t key_length = 0;
  std::vector<uint8_t> keys;
  std::vector<uint32_t> recnos;

  size_t size() const { return recnos.size(); }
  std::string_view Key(size_t i) const {
    return std::string_view(reinterpret_cast<const char*>(keys.data()) + i * key_length,
                            key_length);
  }
  void Add(std::string_view key, uint32_t recno);
};

// Sorts ascending by key bytes, equal keys by record number.
void SortKeys(KeyList* list);

// The CRC-32 (IEEE 802.3, reflected) of `size` bytes; Crc32Extend continues
// a CRC over further bytes.
uint32_t Crc32(const uint8_t* data, size_t size);
uint32_t Crc32Extend(uint32_t crc, const uint8_t* data, size_t size);

class IndexFile {
 public:
  ~IndexFile();
  IndexFile(const IndexFile&) = delete;
  IndexFile& operator=(const IndexFile&) = delete;

  // Opens an existing index and checks its header (pages are checked as they
  // are read).
  // Returns 0, kNoOpen (70) when the file does not exist, kErrIndex (-310)
  // when it is not ours, damaged, or covers another number of records than
  // `table_records`, or kErrOpen on other failures. `writable`: opened for
  // appending (else read-only).
  static int Open(const std::string& path, uint32_t table_records, bool writable,
                  std::unique_ptr<IndexFile>* out);

  // Writes a complete index over `path` (created if missing) with the keys,
  // which must be sorted, and opens it. Returns 0 or a negative code.
  static int Build(const std::string& path, const TagDesc& tag, uint32_t table_records,
                   const KeyList& sorted, std::unique_ptr<IndexFile>* out);

  // Sets the damaged flag in the header of the index at `path`, if there is
  // one, so that the next open rebuilds it. Best effort.
  static void MarkDamaged(const std::string& path);

  const TagDesc& tag() const { return tag_; }
  size_t key_length() const { return key_length_; }
  uint32_t record_count() const { return record_count_; }
  uint32_t entry_count() const { return entry_count_; }
  uint32_t sorted_count() const { return sorted_count_; }

  // Brings the view of the file up to date before it is used under the
  // table's update lock: re-reads the header (and the last page when another
  // handle changed the file). 0, or kErrIndex.
  int Refresh(uint32_t table_records);

  // Reads every page, checks it, and returns all keys in order. On a failed
  // check returns kErrIndex and marks the file damaged.
  int LoadSorted(KeyList* out);
  // Like LoadSorted, and when the tail has grown long rewrites the file as one
  // sorted run (only when writable).
  int LoadSortedCompacting(KeyList* out);

  // Appends one key for a newly appended record; the table then holds
  // `new_record_count` records. 0 or a negative code.
  int AppendKey(std::string_view key, uint32_t recno, uint32_t new_record_count);

  // Rewrites the whole file with `sorted` keys for a table of `table_records`.
  int Rewrite(const KeyList& sorted, uint32_t table_records);

  // Checks every page and the order of the sorted run and that every record
  // number lies within the table. Returns 0 or kErrIndex with a reason.
  int FullCheck(std::string* reason);

 private:
  IndexFile() = default;
  int ReadHeader(uint32_t table_records, const uint8_t* preread = nullptr);
  int ReadPage(uint32_t page, std::vector<uint8_t>* buf);
  int WriteHeader(bool damaged);
  void Poison();
  uint32_t PagesFor(uint32_t entries) const;

  FileHandle fd_ = kNoFile;
  bool writable_ = false;
  std::string path_;
  TagDesc tag_;
  size_t key_length_ = 0;
  uint32_t record_count_ = 0;
  uint32_t entry_count_ = 0;
  uint32_t sorted_count_ = 0;
  uint16_t flags_ = 0;
  uint32_t generation_ = 0;
  // The header as last read or written, to tell whether another handle
  // changed the file since.
  std::vector<uint8_t> header_;
  // From the header: what an append needs without reading a page.
  uint32_t last_page_crc_ = 0;
  uint32_t last_recno_ = 0;
  std::vector<uint8_t> last_key_;
};

}  // namespace nb::dbase
