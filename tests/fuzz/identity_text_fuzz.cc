// Identity text parser on arbitrary bytes: never a crash, values stay within
// their limit.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "nbcapi/update/identity_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nb::VersionRecord record;
  record.RawIdentity.assign(reinterpret_cast<const char*>(data), size);
  nb::ParseIdentityText(&record);
  // 29 characters of at most 3 UTF-8 bytes each (Windows-1252 decodes to the BMP).
  if (record.Controller.size() > 3 * 29 || record.Version.size() > 3 * 29) std::abort();
  return 0;
}
