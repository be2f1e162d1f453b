/*
 * Opens a table in steps that each guard the next: open or create the file, check the columns,
 * check the tag, rebuild the index if needed, bind again. Creating and indexing run in exclusive
 * mode, and the mode returns to shared afterwards, also on failure. A successful open leaves the
 * tag selected, so Top and Skip move in its order.
 */
#include "nbcapi/calldata/call_table.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>

namespace nb {

using dbase::OpenMode;
using dbase::Table;

// Tries every field even after one has failed. Only with `check` set does a missing column that is
// not optional make the result false.
bool CTable::BindAll(bool check) {
  bool ok = true;
  for (CTableField* f : fields_) {
    if (f->Bind(table_.get()) || !check) continue;
    const auto& opt = layout_->optional_columns;
    if (std::find(opt.begin(), opt.end(), f->name()) == opt.end()) ok = false;
  }
  return ok;
}

bool CTable::TagFits(dbase::Index* index) {
  if (!index) return false;
  dbase::Tag* tag = index->FindTag(layout_->tag.name);
  if (!tag) return false;
  const dbase::TagDesc& d = tag->desc();
  return d.filter.find_first_not_of(' ') == std::string::npos &&
         strcasecmp(d.expression.c_str(), layout_->tag.expression.c_str()) == 0 &&
         (tag->Unique() == dbase::kUnique) == layout_->tag.unique;
}

// Opens the table exclusively for CreateIndex, so our own shared handle has to go first. The
// fields are still bound to the discarded table until Open binds them again.
bool CTable::Rebuild() {
  table_.reset();
  ctx_->set_open_mode(OpenMode::kExclusive);
  auto t = Table::Open(ctx_, path_);
  bool ok = t && t->CreateIndex({layout_->tag}) && t->Close() == 0;
  t.reset();
  ctx_->set_open_mode(OpenMode::kShared);
  if (!ok) return false;
  table_ = Table::Open(ctx_, path_);
  return table_ && TagFits(table_->OpenIndex());
}

bool CTable::Open(const std::string& path, const std::vector<CTableField*>& fields) {
  if (table_) return true;
  path_ = path;
  fields_ = fields;
  auto fail = [this]() {
    for (CTableField* f : fields_) f->Unbind();
    table_.reset();
    ctx_->set_open_mode(OpenMode::kShared);
    ctx_->set_error_code(0);
    return false;
  };
  ctx_->set_open_mode(OpenMode::kShared);
  table_ = Table::Open(ctx_, path_);
  // Only kNoOpen leads to creation; any other failure ends the open.
  if (!table_ && ctx_->error_code() == dbase::kNoOpen) {
    ctx_->set_error_code(0);
    ctx_->set_open_mode(OpenMode::kExclusive);
    auto t = Table::Create(ctx_, path_, layout_->columns);
    bool ok = t && t->CreateIndex({layout_->tag}) && t->Close() == 0;
    t.reset();
    if (!ok) return fail();
    ctx_->set_open_mode(OpenMode::kShared);
    table_ = Table::Open(ctx_, path_);
  }
  if (!table_) return fail();
  if (!BindAll(true)) return fail();  // the file stays as it is
  dbase::Index* index = table_->OpenIndex();
  if (!index && ctx_->error_code() == dbase::kErrIndex && layout_->delete_invalid_index) {
    // The table's file, with the default extension a bare name gets.
    const std::string& file = table_->path();
    size_t n = file.size();
    if (n >= 4 && strcasecmp(file.c_str() + n - 4, ".dbf") == 0) {
      unlink(Table::IndexPathFor(file).c_str());
    }
  }
  ctx_->set_error_code(0);
  // Also false for a null index, so a missing one takes the same path as one with the wrong tag.
  if (!TagFits(index)) {
    if (!Rebuild()) return fail();
    index = table_->index();
  }
  table_->SelectTag(index->FindTag(layout_->tag.name));
  ctx_->set_error_code(0);
  if (!BindAll(true)) return fail();
  return true;
}

int CTable::Top(const std::string& path, const std::vector<CTableField*>& fields) {
  if (!Open(path, fields)) return dbase::kErrOpen;
  int rc = table_->Top();
  // A negative result gets one retry through a full reopen; a second one is reported as kEof, like
  // an empty table.
  if (rc < 0) {
    Close(false);
    if (!Open(path, fields)) return dbase::kErrOpen;
    rc = table_->Top();
  }
  table_->Unlock();
  ctx_->set_error_code(0);
  return rc < 0 ? dbase::kEof : rc;
}

int CTable::Skip() {
  if (!table_) return dbase::kEof;
  int rc = table_->Skip();
  table_->Unlock();
  ctx_->set_error_code(0);
  return rc == 0 ? 0 : dbase::kEof;
}

bool CTable::Close(bool pack) {
  if (!table_) return true;
  bool ok = true;
  if (pack) ok = table_->Pack() == 0;
  // Close stands left of && so that it runs even when the pack failed.
  ok = table_->Close() == 0 && ok;
  table_.reset();
  for (CTableField* f : fields_) f->Unbind();
  ctx_->set_error_code(0);
  return ok;
}

}  // namespace nb
