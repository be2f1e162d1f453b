// The one exception base of the library. Exceptions are used only at the
// device link (COM port, CAPI) and caught close to where they arise; each
// carries a code of its layer and the operating system's error number at the
// moment it was made.
#pragma once

#include <cerrno>
#include <exception>

namespace nb {

class CLinkException : public std::exception {
 public:
  explicit CLinkException(int code) : code_(code), last_error_(errno) {}
  ~CLinkException() override = default;

  int code() const { return code_; }
  // errno when the exception was made.
  int last_error() const { return last_error_; }

  // Tells the user (or the log) what went wrong. The base writes the code and
  // the system error to the debug log; layers show their own messages.
  virtual void Report() const;

  const char* what() const noexcept override { return "link exception"; }

 private:
  int code_;
  int last_error_;
};

}  // namespace nb
