// The report the user gets when a file the library writes for them cannot be
// written: a message box (exclamation icon) naming the file and the system's
// reason, and a line in the debug log.
#pragma once

#include <string>

namespace nb {

// Reports that `path` could not be written because of the errno `error`.
// Callable from any thread; blocks until the message is acknowledged, so never
// call it while holding a link lock.
void ReportFileWriteError(const std::string& path, int error);

}  // namespace nb
