// The library's optional debug log: one line per event, appended to the file
// the registry names, each line also copied to standard error.
//
// Thread-safe: one lock is held across a whole Write (and by Open and Close),
// so lines of several threads never mix. That lock is taken last and never
// held while another lock is taken.
#pragma once

#include <string>

#include "nbcapi/platform/mutex.h"

namespace nb {

class CDebugLog {
 public:
  CDebugLog();
  virtual ~CDebugLog();
  CDebugLog(const CDebugLog&) = delete;
  CDebugLog& operator=(const CDebugLog&) = delete;

  // Opens (creating, never truncating) `path` and writes the path over the
  // first bytes of the file. Returns 0, or the errno of the failed open.
  int Open(const std::string& path);
  // printf-style; formatted text beyond 997 characters is cut. Writes nothing
  // while no open has succeeded.
  void Write(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void Close();
};

// The one log object of the library's global state, or null before the
// initialisation entry point and after exit. The global state owns it.
void SetGlobalDebugLog(CDebugLog* log);

// Writes one line through the global log if there is one; safe from any thread,
// also while the global log is being replaced.
void NbLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace nb
