#include "nbcapi/jni/ident_entries.h"

#include "nbcapi/common/text_codec.h"
#include "nbcapi/jni/library_state.h"
#include "nbcapi/update/identity_text.h"

namespace nb {
int Ident(std::array<std::string, kIdentFields>* fields) {
  NbLog("Java_NbCapi_Ident()");
  LibraryState& library = Library();
  CSettings* settings = library.settings();
  if (library.port() == nullptr || settings == nullptr) return kEntryNotInitialised;
  VersionRecord& version = settings->Version;
  std::string text;  // UTF-8
  if (!library.port()->Ident(&text, true)) return -1;
  version.RawIdentity = Utf8ToAnsi(text);
  if (!ParseIdentityText(&version)) return -2;
  *fields = {version.Controller, version.SubType, version.LastUpdate,
             version.Version,    version.VersionDate, library.last_update_file};
  NbLogText(version.Controller);
  return 0;
}

}  // namespace nb
