/*
 * Gives the not-open code its own message and text; other codes share a general text and the base
 * report.
 */
#include "nbcapi/serial/port_exception.h"

#include "nbcapi/common/messages.h"

namespace nb {

void CPortException::Report() const {
  if (code() == kPortNotOpen) {
    ProgError(10903, kMbIconExclamation);
    return;
  }
  CLinkException::Report();
}

const char* CPortException::what() const noexcept {
  return code() == kPortNotOpen ? "port not open" : "port exception";
}

}  // namespace nb
