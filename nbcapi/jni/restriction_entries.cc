#include "nbcapi/jni/restriction_entries.h"

#include <memory>

#include "nbcapi/common/debug_log.h"
#include "nbcapi/common/file_utils.h"
#include "nbcapi/common/text_codec.h"
#include "nbcapi/jni/library_state.h"
#include "nbcapi/lcr/lcr_compiler.h"
#include "nbcapi/lcr/lcr_source.h"
#include "nbcapi/platform/message_presenter.h"
#include "nbcapi/update/update_thread.h"

namespace nb {
namespace {

constexpr size_t kMaxZoneName = 30;
// Includes the three seconds of the first wait, so the one-second loop adds at most 17 more.
constexpr int kMaxWaitSeconds = 20;

// At most `max` characters of a UTF-8 text.
std::string CutCharacters(const std::string& text, size_t max) {
  size_t pos = 0;
  // NextUtf8 moves pos past one whole character, so the cut never splits one: with max 2, "äbc"
  // keeps "äb", which is three bytes.
  for (size_t n = 0; n < max && pos < text.size(); ++n) NextUtf8(text, &pos);
  return text.substr(0, pos);
}

// The folder part of a path ("" for a bare name).
std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  // A file directly below the root, such as "/a.lcr", also gives "", and then there is no folder
  // to create.
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

int GetExternSperre(ExternRestrictions* out, bool* filled) {
  *filled = false;
  NbLog("Java_NbCapi_GetExternSperre()");
  LibraryState& library = Library();
  CSettings* settings = library.settings();
  if (library.port() == nullptr || settings == nullptr) return -1;
  // Being a reference, this lets the registry read below put the path straight into the settings,
  // where SetExternSperre later takes it from.
  std::string& file = settings->Files.LcrFile;
  if (!FileExists(file)) {
    if (library.registry() == nullptr ||
        library.registry()->ReadMachineText("Files", "LcrFile", &file) != kRegOk) {
      return 0;
    }
    NbLog("Suche Datei (%s)", file.c_str());
    if (!FileExists(file)) return -1;
  }
  NbLog("Lade aus Datei (%s)", file.c_str());
  auto source = std::make_unique<CLcrSource>();
  if (!source->Load(file)) {
    NbLog("Fehler beim Lesen externen Sperren(%s)", file.c_str());
    return -2;
  }
  ExternRestrictions r;
  for (int z = 0; z < ExternRestrictions::kZones; ++z) {
    // Times are keyed by the zone digit as text, "0" to "9". A zone the source lacks is added to
    // this copy in memory only, which is never saved.
    r.zone_names[z] = source->FindOrAddTime(std::to_string(z)).name;
    NbLog("Zone %ld: %s", static_cast<long>(z), r.zone_names[z].c_str());
    // port counts from 0 here, so the flag of the second port for zone 7 is barred[17].
    for (int port = 0; port < 4; ++port) r.barred[10 * port + z] = source->barred[port][z] ? 1 : 0;
  }
  std::array<int, ExternRestrictions::kZones> used{};
  for (const CLcrSource::AreaEntry& area : source->Areas()) {
    // Only a single digit names a zone of the record; anything else is skipped, which also keeps
    // the index z within 0 to 9.
    if (area.zone.size() != 1 || area.zone[0] < '0' || area.zone[0] > '9') continue;
    const int z = area.zone[0] - '0';
    if (used[z] >= 10) continue;  // a full zone drops the rest
    // Places are given out in the order the areas are met: the third area of zone 4 lands at index
    // 42.
    const int k = 10 * z + used[z]++;
    r.prefix_names[k] = area.name;
    r.prefixes[k] = area.number;
  }
  // The caller's record is replaced only from here on, so each early return above leaves it as it
  // was.
  NbLog("SetArray");
  *out = r;
  *filled = true;
  NbLog("SetArray Ende");
  return 0;
}

int SetExternSperre(const ExternRestrictions& in) {
  NbLog("Java_NbCapi_SetExternSperre()");
  LibraryState& library = Library();
  CSettings* settings = library.settings();
  UpdatePort* port = library.update_port();
  if (port == nullptr || settings == nullptr) return -1;
  const std::string file = settings->Files.LcrFile;
  NbLog("Externe Sperren in Datei (%s)", file.c_str());
  if (!FolderOf(file).empty()) CreateDirectories(FolderOf(file));

  CLcrSource source;
  source.SetName("K200 Externberechtigungen");
  source.AddProvider("Telvana", "", "0");
  const int ports = library.extensions();
  for (int z = 0; z < ExternRestrictions::kZones; ++z) {
    NbLog("Zone %ld", static_cast<long>(z));
    for (int j = 0; j < 10; ++j) {
      const int k = 10 * z + j;
      if (!in.prefixes[k].empty()) source.AddArea(in.prefix_names[k], in.prefixes[k], z);
    }
    for (int p = 0; p < 4; ++p) source.barred[p][z] = p < ports && in.barred[10 * p + z] != 0;
    const std::string area = std::to_string(z);
    CLcrSource::TimeEntry& time = source.FindOrAddTime(area);
    time.name = CutCharacters(in.zone_names[z], kMaxZoneName);
    time.area = area;
  }
  NbLog("SchreibeLCR(%s)", file.c_str());
  if (!source.Save(file)) return 0;

  const int compiled = lcr::Make_LCRTable(file.c_str());
  NbLog("Make_LCRTable = %ld", static_cast<long>(-compiled));
  if (compiled != 0) return -compiled;
  if (library.registry() != nullptr) library.registry()->WriteMachineText("Files", "LcrFile", file);

  const std::string table = file.substr(0, file.size() - 3) + "dat";
  library.SetUpdateWorker(
      std::make_unique<CUpdateThread>(table, CUpdateThread::kRestrictionTable, port));
  CUpdateThread* worker = library.update_worker();
  worker->Start();
  // The waits serve the worker's messages (the caller may be the Java UI
  // thread, the only one that can show them).
  WaitServingMessages(nullptr, 3000);
  int counter = 3;

  source.SetDirty();
  source.CopyToSettings(settings);
  NbLog("Java_NbCapi_SetExternSperre() Starte Schreiben Settingsdatei %s",
        settings->Files.Configuration.c_str());
  settings->SetzeGeaendert();
  settings->SchreibeRegistry();
  settings->SchreibeDatei();
  NbLog("Java_NbCapi_SetExternSperre() Settingsdatei %s beendet",
        settings->Files.Configuration.c_str());

  while (worker->IsRunning() && counter < kMaxWaitSeconds) {
    WaitServingMessages(nullptr, 1000);
    NbLog("Warte auf das Ende des Extern/LCR-Updates");
    ++counter;
  }
  // An update that ended without success is a failure; one still running
  // (a slow restart, say) gives the seconds waited, its outcome unknown.
  const bool failed = !worker->IsRunning() && worker->GetResult() != CUpdateThread::kSuccess;
  // A worker still waiting for the device's restart is stopped, not cut off.
  library.EndUpdateWorker();
  return failed ? kRestrictionUpdateFailed : counter;
}

}  // namespace nb
