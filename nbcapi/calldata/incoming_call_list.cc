/*
 * Records incoming calls in a dBase table and lists them by their stored date text. Add has its
 * own handle and columns; everything else goes through table_ and cols_, under the same lock.
 * First leaves the table open and Next continues from its cursor. Count, Delete, DeleteAll and
 * Pack close it, so a listing cut short by one of them must begin again with First.
 */
#include "nbcapi/calldata/incoming_call_list.h"

#include "nbcapi/calldata/call_time.h"
#include "nbcapi/common/messages.h"

namespace nb {

namespace {
constexpr int kNoNumberText = 30790;
}  // namespace

const TableLayout& CIncomingCallList::Layout() {
  static const TableLayout layout{
      {{"DATUM", 'C', 19, 0}, {"SLOT", 'N', 1, 0}, {"NUMMER", 'C', 30, 0}, {"ENTG", 'N', 1, 0}},
      {"T_DATUM", "DATUM", "", false, false},
      {},
      false};
  return layout;
}

CIncomingCallList::~CIncomingCallList() {
  MutexLock lock(&mu_);
  add_table_.Close(false);
  table_.Close(false);
}

bool CIncomingCallList::OpenLocked() {
  if (path_.empty()) return false;
  return table_.Open(path_, cols_.All());
}

bool CIncomingCallList::Open(const std::string& path) {
  MutexLock lock(&mu_);
  if (path.empty()) return false;
  // Closing first makes a new path take effect even when a table is open, and ends a running
  // listing. An empty path is turned away above, so the earlier path and listing survive it.
  table_.Close(false);
  path_ = path;
  return OpenLocked();
}

int32_t CIncomingCallList::Count() {
  MutexLock lock(&mu_);
  if (!OpenLocked()) return 0;
  long n = table_.table()->RecCount();
  table_.Close(false);
  if (n < 0) return 0;
  return n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}

bool CIncomingCallList::Add(const CIncomingCall& call) {
  MutexLock lock(&mu_);
  if (path_.empty() || !add_table_.Open(path_, add_cols_.All())) return false;
  dbase::Table* t = add_table_.table();
  bool ok = t->AppendStart() == 0;
  if (ok) {
    add_cols_.datum.SetText(FormatDayFirst(call.time));
    // Slots run from 0 to 3, and 3 also takes whatever lies above: 7 is stored as 3. ReadCurrent
    // applies the same rule and maps negative values to 3 as well.
    add_cols_.slot.SetNumber(static_cast<int32_t>(call.slot > 3 ? 3 : call.slot));
    // A listing later returns this text as the number; the record does not note that the number
    // was missing.
    add_cols_.nummer.SetText(call.number.empty() ? MessageText(kNoNumberText) : call.number);
    add_cols_.entg.SetNumber(call.entg ? 1 : 0);
    ok = t->Append() == 0;
    if (ok) t->Flush();
    ctx_.set_error_code(0);
  }
  add_table_.Close(false);
  return ok;
}

int32_t CIncomingCallList::ReadCurrent(CIncomingCall* call) {
  call->time = ParseIncomingDate(cols_.datum.GetText());
  int32_t slot = cols_.slot.GetInt();
  call->slot = slot < 0 || slot > 3 ? 3 : static_cast<uint32_t>(slot);
  call->number = cols_.nummer.GetText();
  call->entg = cols_.entg.GetInt() != 0;
  return static_cast<int32_t>(table_.table()->RecNo());
}

int32_t CIncomingCallList::First(CIncomingCall* call) {
  MutexLock lock(&mu_);
  if (path_.empty()) return 0;
  int rc = table_.Top(path_, cols_.All());
  if (rc < 0) return 0;
  return rc == 0 ? ReadCurrent(call) : 0;
}

int32_t CIncomingCallList::Next(CIncomingCall* call) {
  MutexLock lock(&mu_);
  return table_.Skip() == 0 ? ReadCurrent(call) : 0;
}

bool CIncomingCallList::Delete(uint32_t recno) {
  MutexLock lock(&mu_);
  if (!OpenLocked()) return false;
  dbase::Table* t = table_.table();
  // The close below packs even when recno is not found, so a record left marked by an earlier
  // failed pack can still go then.
  bool found = t->Go(recno) == 0;
  if (found) {
    found = t->Delete() == 0;
    t->Unlock();
  }
  // A pack that fails leaves the record marked but in place, and the numbers
  // unchanged: that is no success.
  bool packed = table_.Close(true);
  return found && packed;
}

bool CIncomingCallList::DeleteAll() {
  MutexLock lock(&mu_);
  if (!OpenLocked()) return false;
  dbase::Table* t = table_.table();
  for (int rc = t->Top(); rc == 0; rc = t->Skip()) {
    t->Delete();
    t->Unlock();
  }
  // The walk ends on a nonzero code from Top or Skip; the context is reset before the close that
  // packs.
  ctx_.set_error_code(0);
  table_.Close(true);
  return true;
}

void CIncomingCallList::Pack() {
  MutexLock lock(&mu_);
  if (!OpenLocked()) return;
  table_.table()->Pack();
  table_.table()->Top();
  table_.Close(false);
}

}  // namespace nb
