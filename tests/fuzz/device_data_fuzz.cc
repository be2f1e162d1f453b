// Random device data through every record and indication decoder: reads stay
// within the data (the sanitizers watch), texts stay within their fields, and
// a decoded record encodes to its fixed size and decodes to the same bytes.
#include <cstdint>
#include <cstdlib>

#include "nbcapi/common/local_time.h"
#include "nbcapi/device/device_records.h"
#include "nbcapi/device/indication_data.h"

namespace {

template <typename Record>
void RoundTrip(const uint8_t* data, size_t size) {
  auto once = Record::Decode(data, size).Encode();
  auto twice = Record::Decode(once.data(), once.size()).Encode();
  if (once != twice) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RoundTrip<nb::MsnAssignmentRecord>(data, size);
  RoundTrip<nb::ExtensionSwitchRecord>(data, size);
  RoundTrip<nb::HotDialListRecord>(data, size);
  RoundTrip<nb::DivertDataRecord>(data, size);
  RoundTrip<nb::ClipClirRecord>(data, size);
  RoundTrip<nb::MiscRecord>(data, size);
  RoundTrip<nb::RingLockRecord>(data, size);
  RoundTrip<nb::ChargeScoreRecord>(data, size);
  RoundTrip<nb::ExternalDiversionRecord>(data, size);

  const nb::LocalTime now{2026, 1, 1, 0, 0, 0};
  nb::StatusIndication status;
  if (nb::DecodeStatusIndication(data, size, now, &status)) {
    for (const auto& caller : status.caller) {
      // At most 31 ANSI characters, each at most 3 bytes of UTF-8.
      if (caller.size() > 31 * 3) std::abort();
    }
    if (status.time.month < 1 || status.time.month > 12 || status.time.day < 1 ||
        status.time.day > 31 || status.time.hour > 23 || status.time.minute > 59) {
      std::abort();
    }
  }
  nb::CChargeRecord charge;
  if (nb::DecodeChargeIndication(data, size, &charge)) {
    if (charge.number.size() > 32 * 3 || charge.time.month < 1 || charge.time.month > 12 ||
        charge.time.day < 1 || charge.time.day > 31 || charge.time.hour > 23 ||
        charge.time.minute > 59) {
      std::abort();
    }
  }
  nb::ExternalDiversionRecord diversion;
  nb::DecodeExternalDiversionIndication(data, size, &diversion);
  return 0;
}
