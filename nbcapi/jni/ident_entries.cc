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
  if (!library.port()->Ident(&version.RawIdentity, true)) return -1;
  IdentityFields parsed{version.Controller, version.SubType, version.UpdateType, version.Version,
                        version.VersionDate};
  if (!ParseIdentityText(Utf8ToAnsi(version.RawIdentity), &parsed)) return -2;
  version.Controller = parsed.controller;
  version.SubType = parsed.subtype;
  version.UpdateType = parsed.update_type;
  version.Version = parsed.version;
  version.VersionDate = parsed.version_date;
  *fields = {version.Controller, version.SubType, version.LastUpdate,
             version.Version,    version.VersionDate, library.last_update_file};
  NbLogText(version.Controller);
  return 0;
}

}  // namespace nb
