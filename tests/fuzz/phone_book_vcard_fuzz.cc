// The phone book's vCard reader on arbitrary bytes: no crash, a reason for
// every refusal, and what it reads is written so that it reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "nbcapi/calldata/phone_book_vcard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<nb::PhoneBookEntry> entries, again;
  std::string error;
  if (!nb::ReadPhoneBookVcard(text, &entries, &error)) {
    if (error.empty() || !entries.empty()) std::abort();
    return 0;
  }
  if (!nb::ReadPhoneBookVcard(nb::WritePhoneBookVcard(entries), &again, &error)) std::abort();
  if (again != entries) std::abort();
  return 0;
}
