// Where the LCR compiler's messages go. Every message is one complete text
// ending in "\n", in the compiler's own wording; the library and nbctl send
// them to standard error, tests collect them.
#pragma once

#include <string>
#include <vector>

namespace nb::lcr {

class LcrReporter {
 public:
  virtual ~LcrReporter() = default;
  // Called on the compiling thread, once per message, in order.
  virtual void Report(const std::string& message) = 0;
};

// Writes every message to standard error. Shared, stateless, thread-safe.
LcrReporter* StderrReporter();

// Drops every message (benchmarks).
LcrReporter* NullReporter();

// Keeps the messages in order (tests, callers that log them elsewhere).
class CollectingReporter : public LcrReporter {
 public:
  void Report(const std::string& message) override { messages.push_back(message); }
  std::vector<std::string> messages;
};

// printf into a string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace nb::lcr
