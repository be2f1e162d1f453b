/*
 * Link exceptions without a Report of their own get one debug-log line.
 */
#include "nbcapi/common/link_exception.h"

#include "nbcapi/common/debug_log.h"

namespace nb {

void CLinkException::Report() const {
  NbLog("Ausnahme an der Verbindung: Code %d, Systemfehler %d", code_, last_error_);
}

}  // namespace nb
