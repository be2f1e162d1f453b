#include "nbcapi/jni/update_entries.h"

#include <climits>
#include <memory>
#include <utility>

#include "nbcapi/common/debug_log.h"
#include "nbcapi/common/file_utils.h"
#include "nbcapi/common/text_codec.h"
#include "nbcapi/jni/library_state.h"
#include "nbcapi/platform/message_presenter.h"
#include "nbcapi/update/update_file.h"
#include "nbcapi/update/update_thread.h"
#include "nbcapi/update/wave_converter.h"

namespace nb {
namespace {

// The path is taken into a buffer of 260 bytes, as the log has always shown it.
constexpr size_t kMaxPath = 259;

// atoi from `pos`: blanks, a sign, then digits as far as they go; saturated
// instead of overflowing.
long AtoiAt(const std::string& text, size_t pos) {
  if (pos >= text.size()) return 0;
  while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r'))) {
    ++pos;
  }
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  long value = 0;
  for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
    value = value > (INT_MAX - 9) / 10 ? INT_MAX : value * 10 + (text[pos] - '0');
  }
  return negative ? -value : value;
}

// The music-on-hold type for the block's type marker: 0 when both option
// digits are 1, 2 for 4 kHz only, 1 for the tens digit only, 3 for neither.
int WaveType(bool four_khz, bool tens) {
  if (four_khz) return tens ? 0 : 2;
  return tens ? 1 : 3;
}

}  // namespace

long VersionValue(const std::string& text) {
  return AtoiAt(text, 0) * 10000 + AtoiAt(text, 3) * 100 + AtoiAt(text, 6);
}

int IdentUpdateDatei(const std::string& path, std::array<std::string, kUpdateInfoFields>* info) {
  NbLog("Java_NbCapi_IdentUpdateDatei()");
  CSettings* settings = Library().settings();
  if (path.empty() || !FileExists(path) || settings == nullptr) return -6;
  CUpdateFile file(path);
  if (!file.Load()) return -5;
  if (!file.ReadFile()) return -4;
  if (settings->Version.Controller != file.GetName()) return -2;
  *info = {file.GetName(), "", "", file.GetVersion(), ""};
  long device = VersionValue(settings->Version.Version);
  long update = VersionValue(file.GetVersion());
  if (update == device) return 0;
  return update > device ? 1 : -1;
}

int Update(const std::string& full_path, int flags) {
  NbLog("Java_NbCapi_Update()");
  const std::string path(CutUtf8(full_path, kMaxPath));
  NbLog("%s, Flags = %ld", path.c_str(), static_cast<long>(flags));
  LibraryState& library = Library();
  UpdatePort* port = library.update_port();
  if (port == nullptr || library.settings() == nullptr) return kEntryNotInitialised;
  library.EndUpdateWorker();

  if (flags == 1) {
    library.SetUpdateWorker(std::make_unique<CUpdateThread>(path, CUpdateThread::kFirmware, port));
  } else if ((flags & 5) == 0) {
    NbLog("Nur Wartemusik unterstützt iFlags = %ld", static_cast<long>(flags));
    return -1;
  } else {
    const bool four_khz = flags / 100 == 1;
    const bool tens = (flags % 100) / 10 == 1;
    auto converter = std::make_unique<CWaveConverter>();
    if (!converter->ReadWaveFile(path)) return -2;
    // A file that holds no sound (not a wave, no samples, a damaged file the
    // user chose not to load) is refused before anything is sent: a block of
    // silence would load as if it were music.
    const int count = converter->Convert(four_khz);
    if (count <= 0) {
      NbLog("Keine Wartemusik in %s (Wave-Code %ld): nichts gesendet", path.c_str(),
            static_cast<long>(converter->LastWaveCode()));
      return -2;
    }
    auto file = std::make_unique<CUpdateFile>(converter->Samples().data(),
                                              static_cast<size_t>(count));
    file->SetWaveType(WaveType(four_khz, tens));
    file->AddWaveUpdate();
    file->AddEndRecords();
    // A copy for the user's reference; a failed write is reported and does
    // not stop the update.
    const std::string data = library.registry() != nullptr ? library.registry()->DataFolder() : "";
    if (!data.empty()) file->WriteBlocks(JoinPath(data, "MOH.dat"));
    library.SetUpdateWorker(
        std::make_unique<CUpdateThread>(std::move(file), CUpdateThread::kMusicOnHold, port));
  }

  CUpdateThread* worker = library.update_worker();
  int seconds = 0;
  // The waits serve the worker's messages (the caller may be the Java UI
  // thread, the only one that can show them).
  if (worker->Start()) {
    WaitServingMessages(nullptr, 2000);
    seconds = 2;
    while (worker->IsRunning()) {
      WaitServingMessages(nullptr, 1000);
      ++seconds;
    }
  }
  library.settings()->Files.UpdateFile = path;
  library.last_update_file = path;
  return worker->GetResult() == CUpdateThread::kSuccess ? seconds : -1;
}

}  // namespace nb
