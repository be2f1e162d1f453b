/*
 * Supplies the two shared reporters, one writing to standard error and one dropping messages, and
 * Format, which builds the message texts.
 */
#include "nbcapi/lcr/lcr_reporter.h"

#include <cstdarg>
#include <cstdio>

namespace nb::lcr {
namespace {

class StderrLcrReporter : public LcrReporter {
 public:
  void Report(const std::string& message) override {
    std::fwrite(message.data(), 1, message.size(), stderr);
  }
};

class NullLcrReporter : public LcrReporter {
 public:
  void Report(const std::string&) override {}
};

}  // namespace

LcrReporter* StderrReporter() {
  static StderrLcrReporter reporter;
  return &reporter;
}

LcrReporter* NullReporter() {
  static NullLcrReporter reporter;
  return &reporter;
}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  // Measures the length first. vsnprintf uses up its va_list, so this pass gets the copy and the
  // writing pass keeps args; the extra byte below is for the terminating 0.
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out;
  if (n > 0) {
    out.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<size_t>(n));
  }
  va_end(args);
  return out;
}

}  // namespace nb::lcr
