/*
 * Identifies the device, dials and hangs up through the library's port object. Ident keeps its
 * findings in the settings' version record, from which the caller's fields are filled, while the
 * two call functions keep nothing.
 */
#include "nbcapi/jni/ident_entries.h"

#include "nbcapi/common/text_codec.h"
#include "nbcapi/jni/library_state.h"
#include "nbcapi/platform/clock.h"
#include "nbcapi/update/identity_text.h"

namespace nb {
namespace {

// How long the dial entry point waits after the request, so that the call is
// under way before the configurator goes on.
constexpr int64_t kAfterDialMs = 10000;

}  // namespace

int Ident(std::array<std::string, kIdentFields>* fields) {
  NbLog("Java_NbCapi_Ident()");
  LibraryState& library = Library();
  CSettings* settings = library.settings();
  if (library.port() == nullptr || settings == nullptr) return kEntryNotInitialised;
  VersionRecord& version = settings->Version;
  std::string text;  // UTF-8
  if (!library.port()->Ident(&text, true)) return -1;
  // Set only after the device has answered, so a failed query keeps the earlier identity.
  // ParseIdentityText takes its input from this record, so the text must be stored first.
  version.RawIdentity = Utf8ToAnsi(text);
  if (!ParseIdentityText(&version)) return -2;
  *fields = {version.Controller, version.SubType, version.LastUpdate,
             version.Version,    version.VersionDate, library.last_update_file};
  NbLogText(version.Controller);
  return 0;
}

int Waehle(int extension, const std::string& number) {
  NbLog("Java_NbCapi_Waehle()");
  LibraryState::PortObject* port = Library().port();
  if (port == nullptr) return kEntryNotInitialised;
  NbLogText(number);
  int result = port->Dial(static_cast<uint8_t>(extension & 0xFF), number);
  // The pause blocks the calling thread and happens whatever the dial result is.
  Clock::SleepMs(kAfterDialMs);
  return result;
}

int Auflegen(int extension) {
  LibraryState::PortObject* port = Library().port();
  if (port == nullptr) return kEntryNotInitialised;
  // Masked as in Waehle: an extension of 257 is sent as 1.
  return port->HangUp(static_cast<uint8_t>(extension & 0xFF)) ? 1 : 0;
}

}  // namespace nb
