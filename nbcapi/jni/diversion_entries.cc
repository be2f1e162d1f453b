#include "nbcapi/jni/diversion_entries.h"

#include "nbcapi/common/number_filter.h"
#include "nbcapi/common/text_codec.h"
#include "nbcapi/jni/library_state.h"

namespace nb {
namespace {

// The pauses before the first and every further diversion of a sequence.
constexpr int64_t kFirstPauseMs = 3000;
constexpr int64_t kNextPauseMs = 500;
// What the detection diverts every MSN to.
constexpr char kDetectionTarget[] = "12345";
constexpr uint32_t kDetectionType = 2;

// Counts characters, not bytes: `pos` moves on by one whole UTF-8 sequence per step, so the cut
// never splits one. Twenty two-byte characters give a cut at byte 40; a shorter text is returned
// whole.
std::string Cut20(const std::string& utf8) {
  size_t pos = 0;
  for (int n = 0; n < 20 && pos < utf8.size(); ++n) NextUtf8(utf8, &pos);
  return utf8.substr(0, pos);
}

template <typename T>
T At(const std::vector<T>& v, int i) {
  // An index past the end yields an empty string or 0, which lets the caller loop over all ten
  // slots with shorter vectors.
  return static_cast<size_t>(i) < v.size() ? v[static_cast<size_t>(i)] : T();
}

}  // namespace

std::array<std::string, kExternalDiversions> DetectedMsns() {
  std::array<std::string, kExternalDiversions> msns;
  if (Library().port() != nullptr) msns = Library().port()->CollectedDiversions().ExtServedNumber;
  return msns;
}

int GetExterneRufUmleitung(std::array<std::string, kExternalDiversions>* msns,
                           std::array<std::string, kExternalDiversions>* targets,
                           std::array<int32_t, kExternalDiversions>* types) {
  NbLog("Java_NbCapi_GetExterneRufUmleitung()");
  LibraryState::PortObject* port = Library().port();
  if (port == nullptr) return kEntryNotInitialised;
  port->ClearCollectedDiversions();
  int result = port->GetExternalDiversion() ? 1 : 0;
  // One copy serves the three outputs and the log, so they agree with each other. The outputs are
  // filled even when the result is 0.
  DiversionRecord collected = port->CollectedDiversions();
  for (int i = 0; i < kExternalDiversions; ++i) {
    size_t k = static_cast<size_t>(i);
    (*msns)[k] = collected.ExtServedNumber[k];
    (*targets)[k] = collected.ExtDivertNumber[k];
    (*types)[k] = static_cast<int32_t>(collected.ExtDivertType[k]);
    NbLog("Msn %s ExRul %s Typ %ld", collected.ExtServedNumber[k].c_str(),
          collected.ExtDivertNumber[k].c_str(), static_cast<long>(collected.ExtDivertType[k]));
  }
  NbLog("Java_NbCapi_GetExterneRufUmleitung() Fertig");
  return result;
}

int SetExterneRufUmleitung(const std::vector<std::string>& msns,
                           const std::vector<std::string>& targets,
                           const std::vector<int32_t>& types) {
  NbLog("Java_NbCapi_SetExterneRufUmleitung()");
  LibraryState::PortObject* port = Library().port();
  if (port == nullptr) return kEntryNotInitialised;
  bool ok = true;
  int count = 0;
  for (int i = 0; i < kExternalDiversions; ++i) {
    std::string msn = Cut20(At(msns, i));
    if (msn.empty()) continue;
    std::string target = Cut20(At(targets, i));
    int32_t type = At(types, i);
    // The call stands before `&& ok`, so later entries are still sent after a failure while `ok`
    // stays false. If the second of three fails, the third is sent as well but the count remains
    // 1.
    ok = port->SetExtDivertData(msn, target, static_cast<uint32_t>(type),
                                i == 0 ? kFirstPauseMs : kNextPauseMs) && ok;
    NbLog("Msn (%s), Ziel (%s), Typ (%ld) Ergebnis %ld", msn.c_str(), target.c_str(),
          static_cast<long>(type), static_cast<long>(ok));
    if (ok) ++count;
  }
  return count;
}

int StartMsnErmittlung() {
  NbLog("Java_NbCapi_StartMsnErmittlung()");
  LibraryState& library = Library();
  LibraryState::PortObject* port = library.port();
  if (port == nullptr) return kEntryNotInitialised;
  // A start during a detection keeps the diversions saved by the first one:
  // the device now holds the detection's own, which the end must not restore.
  // A second start that fails leaves the detection running, so that its end
  // (or Exit) still restores them.
  if (!library.detection_active) {
    // Saved is exactly what the device holds now: reports only add MSNs not
    // yet listed, so anything left from an earlier query or detection would
    // stay and be restored at the end.
    port->ClearCollectedDiversions();
    port->GetExternalDiversion();
    port->EndDiversionQuery();  // keeps the diversions found as the saved ones
  }
  if (!port->SetExtDivertData("", kDetectionTarget, kDetectionType, kFirstPauseMs)) return -1;
  port->StartDiversionQuery();
  library.detection_active = true;
  return 0;
}

int BeendeMsnErmittlung() {
  NbLog("Java_NbCapi_BeendeMsnErmittlung()");
  return EndMsnDetection();
}

int EndMsnDetection() {
  LibraryState& library = Library();
  LibraryState::PortObject* port = library.port();
  CSettings* settings = library.settings();
  if (port == nullptr || settings == nullptr) return kEntryNotInitialised;
  library.detection_active = false;
  // Takes back the diversion for every MSN before the saved ones are sent.
  port->SetExtDivertData("", "", 0, kFirstPauseMs);
  settings->Diversion = port->SavedDiversions();
  NbLog("gespeicherte ExRul wieder setzen");
  const DiversionRecord& d = settings->Diversion;
  bool ok = true;
  for (int j = 0; j < kExternalDiversions; ++j) {
    size_t k = static_cast<size_t>(j);
    std::string msn = FilterNumber(d.ExtServedNumber[k], 0);
    std::string target = FilterNumber(d.ExtDivertNumber[k], 0);
    // Slot 0 is sent even with an empty MSN, since that form stands for every MSN. An empty MSN in
    // a later slot, say j = 3, marks it as unused.
    if (j != 0 && msn.empty()) continue;
    // As in SetExterneRufUmleitung, one failure does not stop the remaining diversions from being
    // restored; it only turns the result into -1.
    ok = port->SetExtDivertData(msn, target, d.ExtDivertType[k],
                                j == 0 ? kFirstPauseMs : kNextPauseMs) && ok;
  }
  settings->SetzeGeaendert();
  for (int j = 0; j < kExternalDiversions; ++j) {
    size_t k = static_cast<size_t>(j);
    NbLog("%s -> %s Typ %ld", d.ExtServedNumber[k].c_str(), d.ExtDivertNumber[k].c_str(),
          static_cast<long>(d.ExtDivertType[k]));
  }
  return ok ? 0 : -1;
}

}  // namespace nb
