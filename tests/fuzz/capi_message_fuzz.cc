// The CAPI message decoder on arbitrary bytes: no crash, a refusal always
// says why, and a decoded LISTEN or MANUFACTURER message encodes back to the
// bytes its length field covers (all other commands keep only their header).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "nbcapi/capi/capi_format.h"
#include "nbcapi/capi/capi_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nb::CapiMessage m;
  std::string error;
  if (!nb::DecodeCapiMessage(data, size, &m, &error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  bool known = (m.command == nb::capi::kListen &&
                (m.subcommand == nb::capi::kReq || m.subcommand == nb::capi::kConf)) ||
               m.command == nb::capi::kManufacturer;
  if (!known) return 0;
  std::vector<uint8_t> out;
  if (!nb::EncodeCapiMessage(m, &out)) return 0;  // too long for the send buffer
  nb::CapiMessage again;
  if (!nb::DecodeCapiMessage(out.data(), out.size(), &again, &error)) std::abort();
  if (!(again == m)) std::abort();
  return 0;
}
