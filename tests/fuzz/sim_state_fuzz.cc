// The simulator's state records from arbitrary JSON: refused with a message
// or loaded, and what was loaded writes out in a form that loads to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "nbcapi/common/json.h"
#include "sim/device_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nb::Json doc;
  std::string error;
  if (!nb::Json::Parse(std::string_view(reinterpret_cast<const char*>(data), size), &doc, &error)) {
    return 0;
  }
  nb::sim::DeviceState state;
  std::string before = state.RecordsJson().Dump();
  if (!state.LoadRecordsJson(doc, &error)) {
    if (error.empty() || state.RecordsJson().Dump() != before) std::abort();
    return 0;
  }
  nb::Json once = state.RecordsJson();
  nb::sim::DeviceState again;
  if (!again.LoadRecordsJson(once, &error)) std::abort();
  if (again.RecordsJson() != once) std::abort();
  return 0;
}
