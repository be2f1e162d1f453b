#include "nbcapi/platform/message_box.h"

namespace nb::platform {

std::optional<int> ShowSystemMessageBox(const std::string&, const std::string&, unsigned) {
  return std::nullopt;
}

}  // namespace nb::platform
