// The call list entry points, without JNI: the incoming call list and the
// connection and charge list counted, listed and deleted by range.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nb {

// One incoming call as handed to Java: slot 0 to 3, "%d.%m.%Y %H:%M:%S".
// `record` is its physical record number, the number the deletions take.
struct IncomingCallRow {
  int32_t slot = 0, record = 0;
  std::string time, number;
};
// One connection: slot counted from 1, units, start time, "%01d:%02d:%02d",
// and its physical record number.
struct ChargeRow {
  int32_t slot = 0, units = 0, record = 0;
  std::string time, duration, number;
};

// Number of incoming calls; -1 without the list.
int GetAnzahlAnrufer();
// At most `capacity` incoming calls in list order into `rows`; 0, or -1
// without the list. An empty table gives 0 and no rows.
int GetAnruferListe(int capacity, std::vector<IncomingCallRow>* rows);
// Number of connections; -1 without the list.
int GetAnzahlVerbindungsdaten();
// The first min(capacity, count) connections into `rows`: their number; 0
// when that is below 1; -1 empty table; -2 without the list; -4 when `room`
// (what the caller's arrays hold) is below that number (nothing delivered).
int GetVerbindungsdaten(int32_t capacity, int64_t room, std::vector<ChargeRow>* rows);

// Delete physical records from + 1 .. to, the highest first, then pack:
// -1 from > to; -2 without the list; r when record r does not exist (the
// records above it are deleted); -1000 - r when deleting r failed; else
// to - from (incoming calls) or 0 (connections).
int LoescheAnruferDaten(uint32_t from, uint32_t to);
int LoescheVerbindungsDaten(uint32_t from, uint32_t to);

}  // namespace nb
