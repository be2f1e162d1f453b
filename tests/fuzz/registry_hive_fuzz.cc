// The hive parser on arbitrary text: no crash, and whatever it accepts comes
// back unchanged through the writer (parse, write, parse gives the same hive;
// the second write gives the same text).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "nbcapi/platform/hive_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  nb::HiveKey first;
  std::string error;
  if (!nb::ParseHive(text, "HKEY_CURRENT_USER", &first, &error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  std::string written = nb::FormatHive(first, "HKEY_CURRENT_USER");
  nb::HiveKey second;
  if (!nb::ParseHive(written, "HKEY_CURRENT_USER", &second, &error)) std::abort();
  if (!(first == second)) std::abort();
  if (nb::FormatHive(second, "HKEY_CURRENT_USER") != written) std::abort();
  return 0;
}
