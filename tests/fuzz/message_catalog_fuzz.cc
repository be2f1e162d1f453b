// The message catalog reader on arbitrary bytes: no crash, every entry it
// keeps is a non-empty UTF-8 text, and writing the catalog back reads to the
// same entries without a single complaint.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "nbcapi/common/message_catalog.h"
#include "nbcapi/common/text_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> errors;
  nb::MessageCatalog catalog = nb::ParseMessageCatalog(text, &errors);
  for (const auto& [number, entry] : catalog) {
    if (number < 0 || entry.empty()) std::abort();
    size_t pos = 0;
    while (pos < entry.size()) {
      size_t start = pos;
      if (nb::NextUtf8(entry, &pos) == 0xFFFD && pos - start != 3) std::abort();
    }
  }
  std::vector<std::string> again_errors;
  nb::MessageCatalog again = nb::ParseMessageCatalog(nb::FormatMessageCatalog(catalog), &again_errors);
  if (again != catalog || !again_errors.empty()) std::abort();
  return 0;
}
