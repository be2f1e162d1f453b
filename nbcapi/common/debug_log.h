// The library's optional debug log: one line per event, appended to the file
// the registry names, each line also copied to standard error.
//
// Thread-safe: one process-wide lock is held across a whole Write (and by Open,
// Close, NbLog and SetGlobalDebugLog), so lines of several threads never mix.
// That lock is taken last and never held while another lock is taken.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>
#include <string_view>

#include "nbcapi/platform/mutex.h"

namespace nb {

class CDebugLog {
 public:
  // Longest formatted text of one line; longer text is cut (on a UTF-8
  // character boundary) before the CR LF is appended.
  static constexpr size_t kMaxLineText = 997;

  CDebugLog();
  virtual ~CDebugLog();
  CDebugLog(const CDebugLog&) = delete;
  CDebugLog& operator=(const CDebugLog&) = delete;

  // Opens (creating, never truncating) `path` and writes the path over the
  // first bytes of the file, without a line end. Returns 0, or the errno of
  // the failed open (the path of the last successful open is kept then).
  int Open(const std::string& path);
  // printf-style. Reopens the file with the path of the last successful open,
  // appends the text and CR LF, copies the text to standard error and closes
  // the file again, so each line is on disk when Write returns. Writes nothing
  // while no open has succeeded or when the reopen fails.
  void Write(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void WriteV(const char* format, va_list args) __attribute__((format(printf, 2, 0)));
  // Writes `text` literally (no format conversions) as one line. Returns true
  // when the line went to the file (and to standard error).
  bool WriteText(std::string_view text);
  // Closes the file if it is open.
  void Close();

 private:
  friend void NbLog(const char* format, ...);
  friend bool NbLogText(std::string_view text);
  friend void SetGlobalDebugLog(CDebugLog* log);

  // The steps of Open, Write and WriteText with the lock held.
  int OpenLocked(const std::string& path) REQUIRES(mu_);
  void WriteVLocked(const char* format, va_list args) REQUIRES(mu_)
      __attribute__((format(printf, 2, 0)));
  bool WriteTextLocked(std::string_view text) REQUIRES(mu_);
  // Writes the first `length` bytes of line_ plus CR LF; mu_ held.
  bool WriteLineLocked(size_t length) REQUIRES(mu_);
  void CloseLocked() REQUIRES(mu_);

  // One lock for every log object and for the global pointer: NbLog can then
  // check the pointer and write under the same, single lock.
  static Mutex mu_;
  static CDebugLog* global_ GUARDED_BY(mu_);
  bool opened_ GUARDED_BY(mu_) = false;
  std::FILE* file_ GUARDED_BY(mu_) = nullptr;
  std::string path_ GUARDED_BY(mu_);
  // The formatted text of one line, its CR LF and the terminating zero.
  char line_[kMaxLineText + 3] GUARDED_BY(mu_);
};

// Sets the one log object of the library's global state; null before the
// initialisation entry point and after exit. The global state owns the object:
// once SetGlobalDebugLog(nullptr) (or another object) has returned, no NbLog
// call uses the old object any more, so the owner may then destroy it.
// Destroying the global object clears the pointer as well.
void SetGlobalDebugLog(CDebugLog* log);

// Writes one line through the global log if there is one; safe from any thread,
// also while the global log is being replaced or cleared.
void NbLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same for a literal text. Returns true when a line was written.
bool NbLogText(std::string_view text);

}  // namespace nb
