// The table open procedure shared by the call lists and the address book: open
// shared, create the table and its index when the file is missing, bind the
// columns, test the index and rebuild it when it is missing, damaged, foreign
// or carries the wrong tag, select the tag.
#pragma once

#include <string>
#include <vector>

#include "nbcapi/calldata/table_field.h"
#include "nbcapi/platform/dbase_table.h"

namespace nb {

// The fixed description of a table.
struct TableLayout {
  std::vector<dbase::FieldInfo> columns;
  dbase::TagDesc tag;  // key expression, no filter
  // Columns an existing table may lack (the accessor then stays unbound).
  std::vector<std::string> optional_columns;
  // Delete an index file the engine calls invalid before rebuilding it, and
  // only when the table's file ends in ".dbf".
  bool delete_invalid_index = false;
};

// One open handle of a table. Not thread-safe: the owning list locks.
class CTable {
 public:
  // `ctx` and `layout` outlive the object.
  CTable(dbase::Context* ctx, const TableLayout* layout) : ctx_(ctx), layout_(layout) {}
  ~CTable() { Close(false); }
  CTable(const CTable&) = delete;
  CTable& operator=(const CTable&) = delete;

  // Does nothing and returns true when open. Otherwise runs the procedure on
  // `path` and binds `fields`; true when the table is open with every column
  // that is not optional bound. A table whose columns do not match is never
  // changed. On failure the table is closed and the context's error code 0.
  bool Open(const std::string& path, const std::vector<CTableField*>& fields);
  // When open: packs first if asked, closes, unbinds the fields. True when
  // the close succeeded (and the pack, if asked); true when not open.
  bool Close(bool pack);

  // Open (when closed), then go to the first record in tag order: 0 on a
  // record, kEof for none, negative when the table cannot be opened. A check
  // that fails while the index is read (the index is then flagged) closes,
  // reopens (which rebuilds the index) and tries once more.
  int Top(const std::string& path, const std::vector<CTableField*>& fields);
  // The next record: 0, kEof after the last or when not open.
  int Skip();

  bool is_open() const { return table_ != nullptr; }
  dbase::Table* table() { return table_.get(); }
  dbase::Context* context() { return ctx_; }

 private:
  bool BindAll(bool check);
  bool Rebuild();
  bool TagFits(dbase::Index* index);

  dbase::Context* ctx_;
  const TableLayout* layout_;
  std::string path_;
  std::vector<CTableField*> fields_;
  std::unique_ptr<dbase::Table> table_;
};

}  // namespace nb
