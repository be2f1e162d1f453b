/*
 * Moves per-extension settings between plain arrays and the device, one record per call. Each
 * entry point fetches the port object and the settings store through Get() and gives up with
 * kEntryNotInitialised if either is missing. Getters read a record from the port and unpack it;
 * setters fill a record and send it. Some of them go through CtrlGeneral or CtrlMisc in the
 * settings store, so what one call leaves there is what a later one starts from or sends. Speed
 * dial names are kept apart from the device, in the registry store.
 */
#include "nbcapi/jni/config_entries.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "nbcapi/common/text_codec.h"
#include "nbcapi/device/device_records.h"
#include "nbcapi/jni/library_state.h"
#include "nbcapi/jni/registry_entries.h"

namespace nb {
namespace {

using Switches = COrbisPort::Switches;

// The port object and the settings store, or null when either is missing.
struct Globals {
  // Test the object with operator bool before using either pointer. The code below indexes
  // four-element arrays with values up to n - 1, so n must not exceed 4.
  LibraryState::PortObject* port;
  CSettings* settings;
  int n;  // the number of extensions
  explicit operator bool() const { return port != nullptr && settings != nullptr; }
};

// Does no checking itself; a null pointer is passed on for the caller's `if (!g)` to catch.
Globals Get() {
  LibraryState& l = Library();
  return {l.port(), l.settings(), l.extensions()};
}

// For indexing only: a negative n would turn into a huge index.
size_t Ext(int n) { return static_cast<size_t>(n); }

// An index past the end gives 0, which is how short Java arrays come to count as "off". A negative
// index becomes huge in the cast and gives 0 too.
int32_t At(const std::vector<int32_t>& v, int i) {
  return static_cast<size_t>(i) < v.size() ? v[static_cast<size_t>(i)] : 0;
}

std::string At(const std::vector<std::string>& v, int i) {
  return static_cast<size_t>(i) < v.size() ? v[static_cast<size_t>(i)] : std::string();
}

// At most `chars` characters of a UTF-8 text.
std::string CutChars(const std::string& utf8, size_t chars) {
  // Steps over whole characters, so a multi-byte one is never split: cutting "Müller" to 2
  // characters keeps 3 bytes. A shorter text comes back whole.
  size_t pos = 0;
  for (size_t n = 0; n < chars && pos < utf8.size(); ++n) NextUtf8(utf8, &pos);
  return utf8.substr(0, pos);
}

// The usual leading-integer conversion of the two characters at `pos`.
int TwoDigitValue(const std::string& text, size_t pos) {
  // substr() throws when the position lies beyond the end, hence the test. Text without leading
  // digits gives 0, and a single digit before another sign counts alone: "8:" gives 8.
  std::string two = pos < text.size() ? text.substr(pos, 2) : std::string();
  return std::atoi(two.c_str());
}

}  // namespace

// For example 8, 0, true, 18, 30 gives "08:00+18:30". The values are not range-checked here;
// GetRingLock() does that before calling.
std::string RingLockText(int start_hour, int start_minute, bool on, int end_hour,
                         int end_minute) {
  char text[32];
  std::snprintf(text, sizeof text, "%02ld:%02ld%c%02ld:%02ld", static_cast<long>(start_hour),
                static_cast<long>(start_minute), on ? '+' : '-', static_cast<long>(end_hour),
                static_cast<long>(end_minute));
  return text;
}

int GetMsns(std::array<std::string, kMsnCells>* cells) {
  NbLog("Java_NbCapi_GetMsns()");
  Globals g = Get();
  if (!g) return kEntryNotInitialised;
  // Asked before the port is used, so no read is sent while detection is active.
  if (Library().detection_active) return -2;
  MsnAssignmentRecord record;
  if (!g.port->GetMSN(&record)) return -1;
  for (int e = 0; e < g.n; ++e) {
    // Three cells per extension in a row: e = 1, s = 2 lands in cell 5. Cells from 3N on are left
    // as the caller had them.
    for (int s = 0; s < 3; ++s) (*cells)[Ext(3 * e + s)] = AnsiToUtf8(record.Cell(e, s));
  }
  return 3 * g.n;
}

int SetMsns(const std::vector<std::string>& cells, int array_length) {
  NbLog("Java_NbCapi_SetMsns()");
  Globals g = Get();
  if (!g) return kEntryNotInitialised;
  NbLog("Feldgröße = %ld", static_cast<long>(array_length));
  MsnAssignmentRecord record;
  int filled = 0;
  // Runs over all twelve cells, not just the first 3N, but stops at the end of a shorter input.
  for (int k = 0; k < kMsnCells && Ext(k) < cells.size(); ++k) {
    const std::string& text = cells[Ext(k)];
    // An empty text leaves its cell as the new record has it and does not count towards the
    // result.
    if (text.empty()) continue;
    std::string number = CutChars(text, rec::kMsnCellSize);
    // Undoes the numbering of GetMsns(): k = 7 is extension index 2, cell 1. The first cut counted
    // characters, while this one limits the bytes after conversion to the size of the cell.
    record.SetCell(k / 3, k % 3, Utf8ToAnsi(number).substr(0, rec::kMsnCellSize));
    NbLog("Msn %ld szNummer = %s", static_cast<long>(k), number.c_str());
    ++filled;
  }
  return g.port->SetMSN(record) ? filled : -1;
}

int GetAmtsHolung(ExtValues* on) {
  NbLog("Java_NbCapi_GetAmtsHolung()");
  Globals g = Get();
  if (!g) return kEntryNotInitialised;
  auto& store = g.settings->CtrlGeneral.PreferedDialtones;
  // Reads straight into the settings store, the same array that SetAmtsHolung() changes and sends.
  bool ok = g.port->GetPreferedDialtone(&store, Ext(g.n));
  // Runs whatever the read returned, so the caller's array is filled even when the result is -1.
  for (int n = 0; n < g.n; ++n) (*on)[Ext(n)] = static_cast<int32_t>(store[Ext(n)]);
  return ok ? 0 : -1;
}

int SetAmtsHolung(const ExtValues& on) {
  NbLog("Java_NbCapi_SetAmtsHolung()");
  Globals g = Get();
  if (!g) return kEntryNotInitialised;
  auto& store = g.settings->CtrlGeneral.PreferedDialtones;
  // The store takes the new values before the device is asked and keeps them if the write fails.
  for (int n = 0; n < g.n; ++n) store[Ext(n)] = static_cast<uint32_t>(on[Ext(n)]);
  return g.port->SetPreferedDialtone(store, Ext(g.n)) ? 0 : -1;
}

int GetCallWaitingProtection(ExtValues* on) {
  NbLog("Java_NbCapi_GetCallWaitingProtection()");
  Globals g = Get();
  if (!g) return kEntryNotInitialised;
  Switches local{};
  bool ok = g.port->GetCallWaitingTone(&local);
  // Drops whatever a failed read may have left, so that the caller gets zeros along with the -1.
  if (!ok) local = Switches{};
  for (int n = 0; n < g.n; ++n) (*on)[Ext(n)] = static_cast<int32_t>(local[Ext(n)]);
  return ok ? 0 : -1;
}

int SetCallWaitingProtection(const ExtValues& on) {
  NbLog("Java_NbCapi_SetCallWaitingProtection()");
  Globals g = Get();
  if (!g) return kEntryNotInitialised;
  // Starts out as zeros, so extensions beyond N are sent as 0. The CallWaitingTone held in the
  // settings store is not changed by this call.
  Switches local{};
  for (int n = 0; n < g.n; ++n) local[Ext(n)] = static_cast<uint32_t>(on[Ext(n)]);
  return g.port->SetCallWaitingTone(local) ? 0 : -1;
}

int GetAnrufBeantworter() {
  NbLog("Java_NbCapi_GetAnrufBeantworter()");
  Globals g = Get();
  if (!g) return kEntryNotInitialised;
  CtrlGeneralRecord& cg = g.settings->CtrlGeneral;
  if (!g.port->GetCallWaitingTone(&cg.CallWaitingTone)) return -1;
  // Only the read before this one decides about -1; if this one fails, the sum is still formed.
  g.port->GetRingCircuit(&cg.RingCircuit, Ext(g.n));
  int sum = 0;
  for (int n = 0; n < g.n; ++n) {
    // An extension counts only if it is capable and its bit in Answer is set. Answer is taken from
    // the settings store. With extensions 1 and 3 the sum is 4.
    if (cg.IsAnsweringMachineCapable(n) && (cg.Answer & (1u << n)) != 0) {
      NbLog("Anrufbeantworter an Nebenstelle (%ld)", static_cast<long>(n + 1));
      sum += n + 1;
    }
  }
  return sum;
}

namespace {

// Sets the answering machines (and, with `rr`, the broadcast ringing) of the
// first N extensions and sends both records.
int SetMachines(const Globals& g, const std::vector<int32_t>& ab, const std::vector<int32_t>* rr) {
  // Works on the record in the settings store, so extensions beyond N keep what it holds. With
  // `rr` null the RingCircuit values are sent unchanged.
  CtrlGeneralRecord& cg = g.settings->CtrlGeneral;
  for (int n = 0; n < g.n; ++n) {
    bool on = At(ab, n) != 0;
    NbLog("AB an Nebenstelle %ld ist %ld", static_cast<long>(n + 1), static_cast<long>(on));
    cg.SetAnsweringMachine(n, on);
    if (rr != nullptr) {
      int32_t ring = At(*rr, n) != 0 ? 1 : 0;
      NbLog("RR an Nebenstelle %ld ist %ld", static_cast<long>(n + 1), static_cast<long>(ring));
      cg.RingCircuit[Ext(n)] = static_cast<uint32_t>(ring);
    }
  }
  NbLog("Settingsflags ist %ld", static_cast<long>(cg.Answer));
  // Must come after the loop, which brings the record up to date. The result of this send alone
  // decides the return value; the steps after it run even when it fails.
  bool ok = g.port->SetCallWaitingTone(cg.CallWaitingTone);
  g.port->SetRingCircuit(cg.RingCircuit, Ext(g.n));
  g.settings->SetzeGeaendert();
  return ok ? 0 : -1;
}

}  // namespace

int SetAnrufBeantworter(const std::vector<int32_t>& ab) {
  NbLog("Java_NbCapi_SetAnrufBeantworter()");
  Globals g = Get();
  if (!g) return kEntryNotInitialised;
  return SetMachines(g, ab, nullptr);
}

int SetAnrufBeantworterRundruf(const std::vector<int32_t>& ab, const std::vector<int32_t>& rr) {
  NbLog("Java_NbCapi_SetAnrufBeantworterRundruf()");
  Globals g = Get();
  if (!g) return kEntryNotInitialised;
  return SetMachines(g, ab, &rr);
}

int GetAnrufBeantworterRundruf(ExtValues* ab, ExtValues* rr) {
  NbLog("Java_NbCapi_GetAnrufBeantworterRundruf()");
  Globals g = Get();
  if (!g) return kEntryNotInitialised;
  CtrlGeneralRecord& cg = g.settings->CtrlGeneral;
  // Both reads come before the first output is written, so on -1 or -2 `ab` and `rr` are
  // untouched. The code tells which read failed.
  if (!g.port->GetCallWaitingTone(&cg.CallWaitingTone)) return -1;
  if (!g.port->GetRingCircuit(&cg.RingCircuit, Ext(g.n))) return -2;
  for (int n = 0; n < g.n; ++n) {
    // Reports the capability alone; unlike GetAnrufBeantworter(), the bits in Answer play no part.
    int32_t capable = cg.IsAnsweringMachineCapable(n) ? 1 : 0;
    (*ab)[Ext(n)] = capable;
    (*rr)[Ext(n)] = static_cast<int32_t>(cg.RingCircuit[Ext(n)]);
    NbLog("AB an Nebenstelle %ld ist %ld", static_cast<long>(n + 1), static_cast<long>(capable));
    NbLog("RR an Nebenstelle %ld ist %ld", static_cast<long>(n + 1),
          static_cast<long>(cg.RingCircuit[Ext(n)]));
  }
  return 0;
}

int GetClipClir(ExtValues* clip, ExtValues* clir, ExtValues* colp, ExtValues* colr) {
  NbLog("Java_NbCapi_GetClipClir()");
  Globals g = Get();
  if (!g) return kEntryNotInitialised;
  // Read into a local record first, so a failed read changes neither the settings store nor the
  // output arrays.
  ClipClirRecord record;
  if (!g.port->GetCLIPCLIR(&record)) return 1;
  CtrlGeneralRecord& cg = g.settings->CtrlGeneral;
  cg.CLIP = record.CLIP;
  cg.CLIR = record.CLIR;
  cg.COLP = record.COLP;
  cg.COLR = record.COLR;
  for (int n = 0; n < g.n; ++n) {
    (*clip)[Ext(n)] = static_cast<int32_t>(cg.CLIP[Ext(n)]);
    (*clir)[Ext(n)] = static_cast<int32_t>(cg.CLIR[Ext(n)]);
    (*colp)[Ext(n)] = static_cast<int32_t>(cg.COLP[Ext(n)]);
    (*colr)[Ext(n)] = static_cast<int32_t>(cg.COLR[Ext(n)]);
  }
  return 0;
}

int SetClipClir(const ExtValues& clip, const ExtValues& clir, const ExtValues& colp,
                const ExtValues& colr) {
  NbLog("Java_NbCapi_SetClipClir()");
  Globals g = Get();
  if (!g) return kEntryNotInitialised;
  CtrlGeneralRecord& cg = g.settings->CtrlGeneral;
  // Only the first N are replaced. The whole arrays are sent afterwards, so the others go out with
  // the values the store holds, for instance from the last GetClipClir().
  for (int n = 0; n < g.n; ++n) {
    cg.CLIP[Ext(n)] = static_cast<uint32_t>(clip[Ext(n)]);
    cg.CLIR[Ext(n)] = static_cast<uint32_t>(clir[Ext(n)]);
    cg.COLP[Ext(n)] = static_cast<uint32_t>(colp[Ext(n)]);
    cg.COLR[Ext(n)] = static_cast<uint32_t>(colr[Ext(n)]);
  }
  // The store already has the new values at this point and keeps them even if the device refuses
  // the record.
  ClipClirRecord record;
  record.CLIP = cg.CLIP;
  record.CLIR = cg.CLIR;
  record.COLP = cg.COLP;
  record.COLR = cg.COLR;
  return g.port->SetCLIPCLIR(record) ? 0 : -1;
}

int GetInterneRufUmleitung(std::array<std::string, 4>* numbers, ExtValues* types) {
  NbLog("Java_NbCapi_GetInterneRufUmleitung()");
  Globals g = Get();
  if (!g) return kEntryNotInitialised;
  DivertDataRecord record;
  // The record stays local; the diversion data is not kept in the settings store.
  if (!g.port->GetDivertData(&record, Ext(g.n))) return -1;
  for (int n = 0; n < g.n; ++n) {
    (*numbers)[Ext(n)] = record.DivertNumber[Ext(n)];
    (*types)[Ext(n)] = static_cast<int32_t>(record.DivertType[Ext(n)]);
    NbLog("Rufumleitung an NS %ld Nummer %s, typ = %ld", static_cast<long>(n + 1),
          record.DivertNumber[Ext(n)].c_str(), static_cast<long>(record.DivertType[Ext(n)]));
  }
  NbLog("Java_NbCapi_GetInterneRufUmleitung() : Fertig");
  return 0;
}

int SetInterneRufUmleitung(const std::vector<std::string>& numbers,
                           const std::vector<int32_t>& types) {
  NbLog("Java_NbCapi_SetInterneRufUmleitung()");
  Globals g = Get();
  if (!g) return kEntryNotInitialised;
  NbLog("GetArray()");
  DivertDataRecord record;
  for (int n = 0; n < g.n; ++n) {
    // A list shorter than N clears the rest: the missing extensions get an empty number and type
    // 0.
    record.DivertNumber[Ext(n)] = CutChars(At(numbers, n), rec::kDivertNumberSize);
    record.DivertType[Ext(n)] = static_cast<uint32_t>(At(types, n));
    NbLog("Nebenstellen(%ld): %s Typ %ld", static_cast<long>(n),
          record.DivertNumber[Ext(n)].c_str(), static_cast<long>(At(types, n)));
  }
  // Sends the record for rec::kExtensions extensions rather than N; those beyond N go out as the
  // new record has them.
  bool ok = g.port->SetDivertData(record, rec::kExtensions);
  NbLog("SetDivertData() = %ld", static_cast<long>(ok ? 1 : 0));
  return ok ? 0 : -1;
}

int GetKurzwahlen(std::array<std::string, kSpeedDialEntries>* numbers,
                  std::array<std::string, kSpeedDialEntries>* names) {
  NbLog("Java_NbCapi_GetKurzwahlen()");
  Globals g = Get();
  if (!g) return kEntryNotInitialised;
  HotDialListRecord list;
  // An empty list in place of a failed read would wipe the device's speed
  // dials when the configurator saves what it was given.
  if (!g.port->GetHotDialList(&list)) return -1;
  for (int i = 0; i < kSpeedDialEntries; ++i) {
    std::string number = CutChars(list.numbers[Ext(i)], rec::kHotDialEntrySize);
    std::string text;
    // The registry text has the form "number,name" as SetKurzwahlen() writes it. The number shown
    // is the device's; the registry supplies only the name.
    RegistryStore().ReadText("Kurzwahlen", IndexedName("Kurzwahl%02d", i), &text);
    std::string name;
    // The name is used only if the text begins with the device's number: "0123,Office" gives
    // "Office" for 0123 and no name for 0456. The length test also keeps substr() within the text,
    // since it starts one past the number to skip the comma.
    if (text.compare(0, number.size(), number) == 0 && text.size() > number.size()) {
      name = text.substr(number.size() + 1);
    }
    (*numbers)[Ext(i)] = number;
    (*names)[Ext(i)] = name;
  }
  NbLog("Java_NbCapi_GetKurzwahlen() Ende");
  return 0;
}

int SetKurzwahlen(const std::vector<std::string>& numbers, const std::vector<std::string>& names) {
  NbLog("Java_NbCapi_SetKurzwahlen()");
  Globals g = Get();
  if (!g) return kEntryNotInitialised;
  HotDialListRecord list;
  for (int i = 0; i < kSpeedDialEntries; ++i) {
    // All entries are rewritten on each call, so positions missing from the input are cleared on
    // the device and in the registry.
    std::string number = At(numbers, i);
    // Written before the device is asked, so the registry has the new texts even when the result
    // is 0. The comma is the separator GetKurzwahlen() skips.
    RegistryStore().WriteText("Kurzwahlen", IndexedName("Kurzwahl%02d", i),
                              number + "," + At(names, i));
    list.numbers[Ext(i)] = CutChars(number, rec::kHotDialEntrySize);
  }
  return g.port->SetHotDialList(list) ? 1 : 0;
}

int GetRingLock(std::array<std::string, 4>* periods) {
  NbLog("Java_NbCapi_GetRingLock()");
  Globals g = Get();
  if (!g) return kEntryNotInitialised;
  std::array<uint8_t, 41> bytes{};
  bool ok = g.port->GetRingLock(&bytes);
  RingLockRecord record;
  // The record starts at the second byte of the buffer. After a failed read it is not decoded, and
  // the loop formats the untouched new record.
  if (ok) record = RingLockRecord::Decode(bytes.data() + 1, bytes.size() - 1);
  for (int n = 0; n < g.n; ++n) {
    size_t e = Ext(n);
    // Out-of-range values are shown as 0, not as the nearest valid one: hour 24 and minute 60 both
    // become 00.
    auto hour = [](int h) { return h > 23 ? 0 : h; };
    auto minute = [](int m) { return m > 59 ? 0 : m; };
    std::string text = RingLockText(hour(record.StartHour[e]), minute(record.StartMinute[e]),
                                    record.RingLock[e] != 0, hour(record.EndHour[e]),
                                    minute(record.EndMinute[e]));
    NbLogText(text);
    (*periods)[e] = text;
  }
  return ok ? 0 : -1;
}

int SetRingLock(const std::vector<std::string>& periods) {
  NbLog("Java_NbCapi_SetRingLock()");
  Globals g = Get();
  if (!g) return kEntryNotInitialised;
  RingLockRecord record;
  for (int n = 0; n < g.n; ++n) {
    size_t e = Ext(n);
    // Every extension worked with gets its ring lock switched on. The
    // separator at position 5 is not read: configurators write "08:00-18:30"
    // for a period they want on.
    record.RingLock[e] = 1;
    std::string text = CutChars(At(periods, n), 19);
    // Only the times are skipped here; the switch was set above, so an extension with an empty
    // text is still sent with its lock on.
    if (text.empty()) continue;
    // Fixed positions, so each part needs two digits: "08:00-18:30" is read at 0, 3, 6 and 9 as 8,
    // 0, 18 and 30.
    record.StartHour[e] = static_cast<uint8_t>(TwoDigitValue(text, 0));
    record.StartMinute[e] = static_cast<uint8_t>(TwoDigitValue(text, 3));
    record.EndHour[e] = static_cast<uint8_t>(TwoDigitValue(text, 6));
    record.EndMinute[e] = static_cast<uint8_t>(TwoDigitValue(text, 9));
    NbLog("ParseBuffer %s, Schalter %ld", text.c_str(), static_cast<long>(record.RingLock[e]));
  }
  return g.port->SetRingLock(record) ? 0 : -1;
}

int GetMisc(ExtValues* d, ExtValues* e) {
  NbLog("Java_NbCapi_GetMisc()");
  Globals g = Get();
  if (!g) return kEntryNotInitialised;
  MiscRecord record;
  if (!g.port->GetMisc(&record)) return -1;
  CtrlMiscRecord& misc = g.settings->CtrlMisc;
  // All four entries go into the store, not just N, because SetMisc() sends all four back and
  // takes those beyond N from there.
  for (size_t n = 0; n < 4; ++n) {
    misc.CallWaitingToneType[n] = static_cast<uint8_t>(record.CallWaitingToneType[n]);
    misc.RingSignalType[n] = static_cast<uint8_t>(record.RingSignalType[n]);
    misc.FlashType[n] = static_cast<uint8_t>(record.FlashType[n]);
    misc.MiscSwitch1[n] = static_cast<uint8_t>(record.MiscSwitch1[n]);
    misc.MiscSwitch2[n] = static_cast<uint8_t>(record.MiscSwitch2[n]);
  }
  for (int n = 0; n < g.n; ++n) {
    (*d)[Ext(n)] = misc.MiscSwitch1[Ext(n)];
    (*e)[Ext(n)] = misc.MiscSwitch2[Ext(n)];
  }
  return 0;
}

int SetMisc(const ExtValues& a, const ExtValues& b, const ExtValues& c, const ExtValues& d,
            const ExtValues& e) {
  NbLog("Java_NbCapi_SetMisc()");
  Globals g = Get();
  if (!g) return kEntryNotInitialised;
  CtrlMiscRecord& misc = g.settings->CtrlMisc;
  for (int n = 0; n < g.n; ++n) {
    size_t i = Ext(n);
    // Narrowed to one byte: 256 would be stored as 0.
    misc.CallWaitingToneType[i] = static_cast<uint8_t>(a[i]);
    misc.RingSignalType[i] = static_cast<uint8_t>(b[i]);
    misc.FlashType[i] = static_cast<uint8_t>(c[i]);
    misc.MiscSwitch1[i] = static_cast<uint8_t>(d[i]);
    misc.MiscSwitch2[i] = static_cast<uint8_t>(e[i]);
  }
  MiscRecord record;
  // Filled from the store for all four extensions, so the ones the loop above did not touch are
  // sent with their stored values.
  for (size_t n = 0; n < 4; ++n) {
    record.CallWaitingToneType[n] = misc.CallWaitingToneType[n];
    record.RingSignalType[n] = misc.RingSignalType[n];
    record.FlashType[n] = misc.FlashType[n];
    record.MiscSwitch1[n] = misc.MiscSwitch1[n];
    record.MiscSwitch2[n] = misc.MiscSwitch2[n];
  }
  return g.port->SetMisc(record, nullptr, nullptr) ? 0 : -1;
}

int GetStatistikDaten(std::array<int32_t, 4 * kStatisticsPerExtension>* values) {
  NbLog("Java_NbCapi_GetStatistikDaten()");
  Globals g = Get();
  if (!g) return kEntryNotInitialised;
  std::array<uint8_t, 611> bytes{};
  if (!g.port->GetChargeScore(&bytes)) return -1;
  // As with the ring lock, decoding starts at the second byte of the buffer.
  ChargeScoreRecord record =
      ChargeScoreRecord::Decode(bytes.data() + 1, rec::kChargeScoreRecordSize);
  // Turns the month into an index from 0; a CurrentMonth of 0 is treated like 1.
  int m = record.CurrentMonth == 0 ? 0 : record.CurrentMonth - 1;
  for (int n = 0; n < g.n; ++n) {
    // Extension index 1 starts at 13: its total is there and its months fill 14 to 25. Blocks from
    // N on are not written.
    size_t base = Ext(kStatisticsPerExtension * n);
    (*values)[base] = static_cast<int32_t>(record.Total[Ext(n)]);
    // Walks backwards through the year. With CurrentMonth 3, m is 2: k = 0 takes index 1
    // (February), k = 1 January, k = 2 wraps to 11 (December), and k = 11 ends at index 2, the
    // current month. Adding 11 keeps the sum from going negative before the modulo.
    for (int k = 0; k < 12; ++k) {
      (*values)[base + 1 + Ext(k)] =
          static_cast<int32_t>(record.Month[Ext(n)][Ext((m + 11 - k) % 12)]);
    }
  }
  return 0;
}

}  // namespace nb
