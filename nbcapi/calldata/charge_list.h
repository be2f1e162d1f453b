// The table of connections and their charges ("Entgelte.dbf"): one record per
// charge report, listed in chronological order (the stored date text begins
// with the year).
//
// Threads: Add runs on the device link's reader thread, everything else on
// the Java program's threads. Every operation takes the list's lock, and Add
// works through a table handle of its own, so a charge added in the middle of
// a listing neither ends it nor moves its cursor.
#pragma once

#include <cstdint>
#include <string>

#include "nbcapi/calldata/call_table.h"
#include "nbcapi/common/call_records.h"
#include "nbcapi/platform/mutex.h"

namespace nb {

// "%01d:%02d:%02d" of hours, minutes and seconds: 3725 gives "1:02:05".
std::string DurationText(uint32_t seconds);

class CChargeList {
 public:
  CChargeList() = default;
  ~CChargeList();
  CChargeList(const CChargeList&) = delete;
  CChargeList& operator=(const CChargeList&) = delete;

  // DATUM C16, SLOT N1, NUMMER C30, DAUER N6, EINH N6; tag T_DATE.
  static const TableLayout& Layout();

  // True at once when open; otherwise stores the path and opens.
  bool Open(const std::string& path);
  // Records in the file (0 when it cannot be opened); closes the table.
  int32_t Count();
  // Appends one connection. False when the table cannot be opened or the
  // append fails (nothing is then written).
  bool Add(const CChargeRecord& record);
  // The first record in key order: its number; 0 when there is none; -1 when
  // the table cannot be opened. The table stays open.
  int32_t First(CChargeRecord* record);
  // The next record: its number; 0 after the last or when not open.
  int32_t Next(CChargeRecord* record);
  // Deletes record `recno` and packs (renumbering the rest) and closes. False
  // when the table cannot be opened or there is no such record.
  bool Delete(uint32_t recno);
  // Deletes every record and packs. False when the table cannot be opened.
  bool DeleteAll();
  // Packs, positions on the first record and closes; true when the pack
  // succeeded and a record or an empty table was found.
  bool Pack();
  // Closes the listing handle.
  void Close();

 private:
  struct Columns {
    CTableField datum{"DATUM"}, slot{"SLOT"}, nummer{"NUMMER"}, dauer{"DAUER"}, einh{"EINH"};
    std::vector<CTableField*> All() { return {&datum, &slot, &nummer, &dauer, &einh}; }
  };
  bool OpenLocked() REQUIRES(mu_);
  int32_t ReadCurrent(CChargeRecord* record) REQUIRES(mu_);

  Mutex mu_;
  std::string path_ GUARDED_BY(mu_);
  dbase::Context ctx_ GUARDED_BY(mu_);
  CTable table_ GUARDED_BY(mu_){&ctx_, &Layout()};
  Columns cols_ GUARDED_BY(mu_);
  CTable add_table_ GUARDED_BY(mu_){&ctx_, &Layout()};
  Columns add_cols_ GUARDED_BY(mu_);
};

}  // namespace nb
