// The table of incoming calls ("Anrufe.dbf"): one record per call that rang
// at an extension, listed in the order of the stored date text (day first, so
// not chronological across months).
//
// Threads: Add runs on the device link's reader thread, everything else on
// the Java program's threads. Every operation takes the list's lock, and Add
// works through a table handle of its own, so a call added in the middle of a
// listing (First, then many Next) neither ends that listing nor moves its
// cursor; it shows in the next listing.
#pragma once

#include <cstdint>
#include <string>

#include "nbcapi/calldata/call_table.h"
#include "nbcapi/common/call_records.h"
#include "nbcapi/platform/mutex.h"

namespace nb {

class CIncomingCallList {
 public:
  CIncomingCallList() = default;
  // Closes the table without packing.
  ~CIncomingCallList();
  CIncomingCallList(const CIncomingCallList&) = delete;
  CIncomingCallList& operator=(const CIncomingCallList&) = delete;

  // The table's layout: DATUM C19, SLOT N1, NUMMER C30, ENTG N1; tag T_DATUM.
  static const TableLayout& Layout();

  // Stores the path and opens the table (creating it when missing). False
  // for an empty path or a table that cannot be opened.
  bool Open(const std::string& path);
  // Records in the file (0 when it cannot be opened); closes the table.
  int32_t Count();
  // Appends one call; a call without number is stored with the text of
  // message 30790. False when the table cannot be opened or the append fails.
  bool Add(const CIncomingCall& call);
  // The first record in key order into `*call`: its record number, or 0 when
  // there is none or the table cannot be opened. The table stays open.
  int32_t First(CIncomingCall* call);
  // The next record: its number, or 0 after the last one or when no listing
  // is open.
  int32_t Next(CIncomingCall* call);
  // Deletes record `recno` (physical number) and packs, so the records after
  // it move down by one. False when there is no such record, the table
  // cannot be opened or the pack fails (the record then stays, marked
  // deleted, until the next pack). Closes the table.
  bool Delete(uint32_t recno);
  // Deletes every record and packs. False only when the table cannot be opened.
  bool DeleteAll();
  // Packs the table and closes it.
  void Pack();

 private:
  struct Columns {
    CTableField datum{"DATUM"}, slot{"SLOT"}, nummer{"NUMMER"}, entg{"ENTG"};
    std::vector<CTableField*> All() { return {&datum, &slot, &nummer, &entg}; }
  };
  bool OpenLocked() REQUIRES(mu_);
  int32_t ReadCurrent(CIncomingCall* call) REQUIRES(mu_);

  Mutex mu_;
  std::string path_ GUARDED_BY(mu_);
  dbase::Context ctx_ GUARDED_BY(mu_);
  // The handle of listings and deletions, and the one of Add.
  CTable table_ GUARDED_BY(mu_){&ctx_, &Layout()};
  Columns cols_ GUARDED_BY(mu_);
  CTable add_table_ GUARDED_BY(mu_){&ctx_, &Layout()};
  Columns add_cols_ GUARDED_BY(mu_);
};

}  // namespace nb
