/*
 * Stores connection charges in a dBase table and reads them back in the order of their date text.
 * Add writes through a handle and column set of its own; the other operations share table_ and
 * cols_, and mu_ is held throughout. First leaves the table open for Next, while Count, Delete and
 * Pack close it, so a listing they interrupt has to start again with First. Nothing can be opened
 * until Open has stored a path.
 */
#include "nbcapi/calldata/charge_list.h"

#include <climits>
#include <cstdio>

#include "nbcapi/calldata/call_time.h"

namespace nb {

namespace {
// SetNumber takes a signed value, and a plain cast could turn large counts negative. 3000000000
// becomes 2147483647 here, which SetNumber then cuts to 999999 in a six-place column.
int32_t Clamp(uint32_t v) { return v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v); }
uint32_t NonNegative(int32_t v) { return v < 0 ? 0 : static_cast<uint32_t>(v); }
}  // namespace

// Hours do not roll over into days: 90000 seconds gives "25:00:00".
std::string DurationText(uint32_t seconds) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%01u:%02u:%02u", seconds / 3600, seconds % 3600 / 60,
                seconds % 60);
  return buf;
}

const TableLayout& CChargeList::Layout() {
  static const TableLayout layout{{{"DATUM", 'C', 16, 0},
                                   {"SLOT", 'N', 1, 0},
                                   {"NUMMER", 'C', 30, 0},
                                   {"DAUER", 'N', 6, 0},
                                   {"EINH", 'N', 6, 0}},
                                  {"T_DATE", "DATUM", "", false, false},
                                  {},
                                  false};
  return layout;
}

CChargeList::~CChargeList() {
  MutexLock lock(&mu_);
  add_table_.Close(false);
  table_.Close(false);
}

bool CChargeList::OpenLocked() {
  if (path_.empty()) return false;
  return table_.Open(path_, cols_.All());
}

bool CChargeList::Open(const std::string& path) {
  MutexLock lock(&mu_);
  // A different path is ignored while the table is open; switching files needs Close first.
  if (table_.is_open()) return true;
  path_ = path;
  return OpenLocked();
}

void CChargeList::Close() {
  MutexLock lock(&mu_);
  table_.Close(false);
}

int32_t CChargeList::Count() {
  MutexLock lock(&mu_);
  if (!OpenLocked()) return 0;
  long n = table_.table()->RecCount();
  table_.Close(false);
  if (n < 0) return 0;
  return n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}

bool CChargeList::Add(const CChargeRecord& record) {
  MutexLock lock(&mu_);
  if (path_.empty() || !add_table_.Open(path_, add_cols_.All())) return false;
  dbase::Table* t = add_table_.table();
  bool ok = t->AppendStart() == 0;
  if (ok) {
    add_cols_.datum.SetText(FormatYearFirst(record.time));
    add_cols_.slot.SetNumber(Clamp(record.slot));
    add_cols_.nummer.SetText(record.number);
    add_cols_.dauer.SetNumber(Clamp(record.duration));
    add_cols_.einh.SetNumber(Clamp(record.units));
    ok = t->Append() == 0;
    if (ok) t->Flush();
    // Both handles share ctx_, so whatever code the append left is cleared before the listing
    // handle goes on.
    ctx_.set_error_code(0);
  }
  add_table_.Close(false);
  return ok;
}

int32_t CChargeList::ReadCurrent(CChargeRecord* record) {
  ParseChargeDate(cols_.datum.GetText(), &record->time);
  record->slot = NonNegative(cols_.slot.GetInt());
  record->number = cols_.nummer.GetText();
  record->duration = NonNegative(cols_.dauer.GetInt());
  record->units = NonNegative(cols_.einh.GetInt());
  return static_cast<int32_t>(table_.table()->RecNo());
}

int32_t CChargeList::First(CChargeRecord* record) {
  MutexLock lock(&mu_);
  if (path_.empty()) return -1;
  int rc = table_.Top(path_, cols_.All());
  if (rc < 0) return -1;
  // A positive code means the table opened but has no record, kept apart from the -1 above.
  return rc == 0 ? ReadCurrent(record) : 0;
}

int32_t CChargeList::Next(CChargeRecord* record) {
  MutexLock lock(&mu_);
  return table_.Skip() == 0 ? ReadCurrent(record) : 0;
}

bool CChargeList::Delete(uint32_t recno) {
  MutexLock lock(&mu_);
  if (!OpenLocked()) return false;
  dbase::Table* t = table_.table();
  if (t->Go(recno) != 0) {
    table_.Close(false);
    return false;
  }
  t->Delete();
  t->Unlock();
  t->Flush();
  // Closing with true packs: after deleting record 3, the former record 4 is number 3, so numbers
  // from an earlier listing no longer fit.
  bool ok = table_.Close(true);
  return ok;
}

bool CChargeList::DeleteAll() {
  MutexLock lock(&mu_);
  if (!OpenLocked()) return false;
  dbase::Table* t = table_.table();
  if (t->RecCount() > 0) {
    for (int rc = t->Top(); rc == 0; rc = t->Skip()) {
      t->Delete();
      t->Unlock();
    }
    ctx_.set_error_code(0);
    table_.Close(true);
  }
  return true;
}

bool CChargeList::Pack() {
  MutexLock lock(&mu_);
  if (!OpenLocked()) return false;
  bool ok = table_.table()->Pack() == 0;
  int rc = table_.table()->Top();
  table_.Close(false);
  // After packing an empty table there is no first record, so kEof counts as success too.
  return ok && (rc == 0 || rc == dbase::kEof);
}

}  // namespace nb
