/*
 * Counts, reads out and deletes the entries of two lists that are fetched from Library() on each
 * call. Reading starts with First(), which yields a record number along with the record, and goes
 * on with Next() until the number is 0 or less or the row limit is reached. Both deletions share
 * DeleteRange(), which packs the list once the whole range is gone.
 */
#include "nbcapi/jni/call_list_entries.h"

#include <algorithm>
#include <cstdio>

#include "nbcapi/common/debug_log.h"
#include "nbcapi/jni/library_state.h"

namespace nb {
namespace {

std::string TimeText(const LocalTime& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d:%02d", t.day, t.month, t.year, t.hour,
                t.minute, t.second);
  return text;
}

// The shared deletion loop; `List` is either list type.
template <typename List>
int DeleteRange(List* list, uint32_t from, uint32_t to) {
  if (from > to) return -1;
  if (list == nullptr) return -2;
  // `from` itself stays: from 2 and to 5 delete 5, 4 and 3. When both are equal nothing is
  // deleted, but Pack() still runs.
  for (uint32_t r = to; r > from; --r) {
    // A negative count would become a huge unsigned number and let every r pass, so it is raised
    // to 0 first.
    if (r > static_cast<uint32_t>(std::max<int32_t>(list->Count(), 0))) {
      return static_cast<int>(r);
    }
    // The 64-bit cast keeps the subtraction signed; with a plain uint32_t it would wrap.
    if (!list->Delete(r)) return static_cast<int>(-1000 - static_cast<int64_t>(r));
  }
  list->Pack();
  return 0;
}

}  // namespace

int GetAnzahlAnrufer() {
  CIncomingCallList* calls = Library().calls();
  if (calls == nullptr) {
    NbLog("Anruferliste nicht bereit (Anlage nicht bereit Init() aufrufen/abwarten");
    return -1;
  }
  return calls->Count();
}

int GetAnruferListe(int capacity, std::vector<IncomingCallRow>* rows) {
  NbLog("Java_NbCapi_GetAnruferListe()");
  CIncomingCallList* calls = Library().calls();
  if (calls == nullptr) return -1;
  rows->clear();
  CIncomingCall call;
  int32_t record = calls->First(&call);
  if (record <= 0) return 0;
  for (int i = 0; i < capacity; ++i) {
    // The row must be stored before Next() reuses `call`.
    rows->push_back({static_cast<int32_t>(call.slot), record, TimeText(call.time), call.number});
    record = calls->Next(&call);
    if (record <= 0) break;
  }
  return 0;
}

int GetAnzahlVerbindungsdaten() {
  NbLog("Java_NbCapi_GetAnzahlVerbindungsdaten()");
  CChargeList* charges = Library().charges();
  if (charges == nullptr) return -1;
  int32_t count = charges->Count();
  NbLog("Anzahl der Datensätze ist (%ld)", static_cast<long>(count));
  return count;
}

int GetVerbindungsdaten(int32_t capacity, int64_t room, std::vector<ChargeRow>* rows) {
  NbLog("Java_NbCapi_GetVerbindungsdaten()");
  CChargeList* charges = Library().charges();
  if (charges == nullptr) return -2;
  rows->clear();
  int32_t count = charges->Count();
  CChargeRecord record;
  int32_t number = charges->First(&record);
  if (number <= 0) {
    charges->Close();
    return -1;
  }
  int32_t limit = std::min(capacity, count);
  // Decided before any row is built: capacity 10, 8 records and room for 5 give limit 8 and so -4.
  if (limit < 1 || limit > room) {
    charges->Close();
    return limit < 1 ? 0 : -4;
  }
  for (int32_t i = 0; i < limit; ++i) {
    ChargeRow row{static_cast<int32_t>(record.slot + 1), static_cast<int32_t>(record.units),
                  number, TimeText(record.time), DurationText(record.duration), record.number};
    NbLog("Neuer Datensatz %ld NS: %ld, Start = %s, Dauer %s, Nummer = %s", static_cast<long>(i),
          static_cast<long>(row.slot), row.time.c_str(), row.duration.c_str(), row.number.c_str());
    rows->push_back(std::move(row));
    number = charges->Next(&record);
    if (number <= 0) break;
  }
  charges->Close();
  // Can be below `limit`, as Next() may end the loop early.
  return static_cast<int>(rows->size());
}

int LoescheAnruferDaten(uint32_t from, uint32_t to) {
  NbLog("Java_NbCapi_LoescheAnruferDaten()");
  int result = DeleteRange(Library().calls(), from, to);
  return result == 0 && from < to ? static_cast<int>(to - from) : result;
}

int LoescheVerbindungsDaten(uint32_t from, uint32_t to) {
  NbLog("Java_NbCapi_LoescheVerbindungsDaten()");
  return DeleteRange(Library().charges(), from, to);
}

}  // namespace nb
