// The control commands of the simulator, one line each, one line back:
// "ok" (once what was asked for is on the line; the PC's confirmation is not
// awaited), "error: ..." or one line of JSON (`state`).
//
//   state
//   ring EXT NUMBER [FORM]          idle EXT [FORM]          (FORM 92, 97, 145)
//   charge SLOT NUMBER UNITS SECONDS [FORM] [YY MM DD HH MI] (FORM 32, 44)
//   extdiv KIND MSN TARGET
//   send HEX                        (address, code, data)
//   ident TEXT                      (the rest of the line)
//   msns LIST                       (comma-separated; nothing: no MSNs)
//   restart-ms N
//   fault none | silent | drop N | late MS | status N | corrupt | truncate |
//         garbage | xoff MS
//   quit
//
// Words are separated by blanks; "..." quotes a word ("" is an empty one).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "sim/protocol_engine.h"

namespace nb::sim {

// Splits a command line into words; false with *error for an open quote.
bool SplitWords(const std::string& line, std::vector<std::string>* words, std::string* error);

// The MSNs of a comma-separated list, blanks around each removed, empty ones
// left out.
std::vector<std::string> SplitMsnList(const std::string& list);

class CommandExecutor {
 public:
  // How long (in scaled ms) a command waits for its message to reach the line.
  static constexpr int64_t kSentWaitMs = 60000;

  // `on_quit` is called (once per quit command) after its "ok" is decided.
  CommandExecutor(ProtocolEngine* engine, std::function<void()> on_quit)
      : engine_(engine), on_quit_(std::move(on_quit)) {}

  // Runs one command line; returns the reply line without its line end.
  // Safe to call from several threads at once.
  std::string Execute(const std::string& line);

 private:
  std::string Fault(const std::vector<std::string>& w);

  ProtocolEngine* const engine_;
  std::function<void()> on_quit_;
};

}  // namespace nb::sim
