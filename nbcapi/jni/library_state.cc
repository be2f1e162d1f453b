#include "nbcapi/jni/library_state.h"

#include <unistd.h>

#include <cstdint>
#include <string>

#include "nbcapi/capi/capi_port_path.h"
#include "nbcapi/common/file_utils.h"
#include "nbcapi/jni/diversion_entries.h"

namespace nb {
namespace {

// The working directory is read into a buffer of this size, as the log line
// has always shown it.
constexpr size_t kMaxWorkingDirectory = 260;

std::string WorkingDirectory() {
  char buffer[kMaxWorkingDirectory + 1] = {};
  if (getcwd(buffer, kMaxWorkingDirectory) == nullptr) return std::string();
  return buffer;
}

// A file in `folder`; empty when the folder is unknown, so that nothing is
// ever put at the root or in whatever the current directory is.
std::string InFolder(const std::string& folder, const std::string& name) {
  return folder.empty() ? std::string() : JoinPath(folder, name);
}

}  // namespace

const char* ModelName(int model) {
  switch (model) {
    case 2:
      return "Merak Duo SE";
    case 3:
      return "Merak Quattro";
    default:
      return "Datis K200 DSL";
  }
}

LibraryState& Library() {
  static LibraryState* state = new LibraryState();  // lives until the library is unloaded
  return *state;
}

int LibraryState::InitPort(int model, int com_port) {
  if (initialised_) Exit();
  Create(model);
  initialised_ = true;

  int result = com_port == 0 ? port_->Open(0, 0) : OpenChosenPort(com_port);

  std::string data = RegistryStore().DataFolder();
  settings_->Files.ChargeFile = InFolder(data, "Entgelte.dbf");
  settings_->Files.IncomingCallFile = InFolder(data, "Anrufe.dbf");
  settings_->Files.LcrFile = InFolder(data, model_name_ + ".lcr");
  settings_->Files.Configuration = InFolder(RegistryStore().SettingsFolder(), model_name_ + ".nbd");

  settings_->LeseRegistry();
  settings_->LeseDatei();

  charges_ = std::make_unique<CChargeList>();
  if (!data.empty()) CreateDirectories(data);
  if (charges_->Open(settings_->Files.ChargeFile)) charges_->Close();

  calls_ = std::make_unique<CIncomingCallList>();
  // Count closes the table again, without compacting it.
  if (calls_->Open(settings_->Files.IncomingCallFile)) calls_->Count();

  port_->SetIncomingCallSink(&sinks_);
  port_->SetChargeSink(&sinks_);
  return result;
}

int LibraryState::OpenChosenPort(int com_port) {
  int result = port_->OpenComPort(com_port);
  if (result != 0) return result;
  if (port_->Ident(nullptr, true)) return 0;
  port_->CloseLink();
  return kOpenNoDevice;
}

void LibraryState::Create(int model) {
  model_name_ = ModelName(model);
  // The update worker belongs to the update entry points; none runs yet.
  EndUpdateWorker();
  JoinStoppedWorkers();
  // CAPI first where the PC has one; without it the port searches the COM ports.
  port_ = std::make_unique<PortObject>(model, MakeCapiPath());

  CRegistryStore& registry = RegistryStore();
  registry.SetModelName(model_name_);
  registry_ready_ = true;

  environment_ = std::make_unique<CSystemEnvironment>();
  registry.DetermineFolders();
  settings_ = std::make_unique<CSettings>(environment_->CountryCodeText(), &registry);

  log_ = std::make_unique<CDebugLog>();
  SetGlobalDebugLog(log_.get());
  std::string log_path;
  if (registry.ReadText("Files", "Debug", &log_path) == kRegOk && !log_path.empty()) {
    log_->Open(log_path);
  }

  std::string cwd = WorkingDirectory();
  NbLog("Java_NbCapi_InitPort(%ld) für %s", static_cast<long>(model), model_name_.c_str());
  NbLog("Aktuelles Verzeichnis: %s", cwd.c_str());
}

int LibraryState::Exit() {
  NbLog("Java_NbCapi_Exit()");
  try {
    // A worker talks to the device through the port: it ends first.
    EndUpdateWorker();
    JoinStoppedWorkers();
    if (detection_active && port_ != nullptr) {
      NbLog("MSN-Ermittlung läuft noch: wird beendet");
      EndMsnDetection();
    }
    if (port_ != nullptr) {
      NbLog("Start Gesammelte ExDiv Texte:");
      NbLogText(port_->external_diversion_texts());
      NbLog("Ende: Gesammelte ExDiv Texte:");
      port_->SaveSettings(1);
      port_->CloseLink();
      port_->SetIncomingCallSink(nullptr);
      port_->SetChargeSink(nullptr);
      update_port_.reset();
      port_.reset();
    }
    if (charges_ != nullptr) {
      charges_->Close();
      charges_.reset();
    }
    calls_.reset();  // closes its table without packing
    if (addr_book_ != nullptr) {
      addr_book_->Close();
      addr_book_.reset();
    }
    if (settings_ != nullptr) {
      settings_->SetzeGeaendert();
      settings_->SchreibeRegistry();
      settings_->SchreibeDatei();
      NbLog("Java_NbCapi_Exit() Schreibe Settingsdatei %s", settings_->Files.Configuration.c_str());
      settings_.reset();
    }
    environment_.reset();
    initialised_ = false;
    detection_active = false;
    if (log_ == nullptr) return -1;
    NbLog("Java_NbCapi_Exit() Ende Ok");
    SetGlobalDebugLog(nullptr);
    log_->Close();
    log_.reset();
  } catch (...) {
    return kEntryException;
  }
  return -1;
}

// The lists exist whenever the sinks are connected: they are created before
// and destroyed after the port object.
void LibraryState::ListSinks::AddIncomingCall(const CIncomingCall& call) {
  if (state_->calls_ != nullptr) state_->calls_->Add(call);
}

void LibraryState::ListSinks::AddCharge(const CChargeRecord& charge) {
  if (state_->charges_ != nullptr) state_->charges_->Add(charge);
}

int LibraryState::SaveAllSettings() {
  NbLog("Java_NbCapi_SaveAllSettings()");
  if (settings_ == nullptr) return -1;
  int result = port_ != nullptr && port_->SaveSettings(1) ? 0 : -2;
  settings_->SetzeGeaendert();
  bool registry_written = settings_->SchreibeRegistry();
  NbLog("Schreibe Registry %ld", static_cast<long>(registry_written ? 1 : 0));
  bool file_written = settings_->SchreibeDatei();
  NbLog("Schreibe %s rc = %ld", settings_->Files.Configuration.c_str(),
        static_cast<long>(file_written ? 1 : 0));
  return result;
}

int LibraryState::SetAnzahlNebenstellen(int count) {
  NbLog("Java_NbCapi_SetAnzahlNebenstellen()");
  if (count != 4 && count != 2) {
    NbLog("Alte Anzahl Nebenstellen = %ld: Status Fehler", static_cast<long>(extensions_));
    return -1;
  }
  extensions_ = count;
  NbLog("Neue Anzahl Nebenstellen = %ld: Status OK", static_cast<long>(extensions_));
  return 0;
}

}  // namespace nb
