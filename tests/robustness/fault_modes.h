// The simulator's device fault modes as the fault tests run them, with what
// each does to a single request.
#pragma once

#include <string>

namespace nb::testing {

// How a mode is expected to end a single request: it loses the answer (the
// engine gives up after three time-outs, message 10900), the answer carries
// a bad status (message 10905), or the request still succeeds (after a retry
// at worst; an answer later than the time-out is taken on the next attempt).
enum class Expect { kOk, kNoAnswer, kBadStatus };

struct Mode {
  const char* name;
  const char* command;
  Expect expect;
  // Loses some answers but not all: requests succeed on a retry, but an
  // update's repeated record can be refused by the device.
  bool loses_some = false;
  // Answers come after the time-out: taken on the next attempt, but the
  // single quiet announcement of an update over CAPI misses them.
  bool beyond_timeout = false;
};

inline const Mode kModes[] = {
    {"silent", "fault silent", Expect::kNoAnswer},
    {"drop 2", "fault drop 2", Expect::kOk, true},
    {"late 500", "fault late 500", Expect::kOk},
    {"late 3000", "fault late 3000", Expect::kOk, false, true},
    {"status 5", "fault status 5", Expect::kBadStatus},
    {"corrupt", "fault corrupt", Expect::kNoAnswer},
    {"truncate", "fault truncate", Expect::kNoAnswer},
    {"garbage", "fault garbage", Expect::kOk},
    {"xoff 500", "fault xoff 500", Expect::kOk},
};

// A test name from a mode's name: its letters and digits.
inline std::string ModeTestName(const char* name) {
  std::string out;
  for (const char* p = name; *p; ++p) {
    if ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9')) out += *p;
  }
  return out;
}

}  // namespace nb::testing
