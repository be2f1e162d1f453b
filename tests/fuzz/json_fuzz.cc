// The JSON reader on arbitrary bytes: no crash, and whatever it accepts is
// written back in a form that reads to the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "nbcapi/common/json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  nb::Json value;
  std::string error;
  if (!nb::Json::Parse(text, &value, &error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  nb::Json again;
  if (!nb::Json::Parse(value.Dump(), &again, &error)) std::abort();
  if (again != value) std::abort();
  return 0;
}
