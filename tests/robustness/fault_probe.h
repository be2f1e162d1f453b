// What one operation did under a device fault: its result, the scaled time it
// took, the messages it showed, and whether threads or descriptors were left
// behind. Shared by the fault tests of both links.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace nb::testing {

// Entries of /proc/self/task and /proc/self/fd.
int CountThreads();
int CountDescriptors();

struct Observation {
  int result = 0;
  bool ok = false;        // the operation reported success
  int64_t elapsed_ms = 0; // scaled
  std::vector<int> messages;
  int thread_delta = 0;   // after minus before, once settled
  int fd_delta = 0;
};

// Runs `operation` (returning its result and whether that is success) while
// capturing messages; counts threads and descriptors before and after,
// waiting up to a second (real) for threads that are ending.
Observation Observe(const std::function<int(bool* ok)>& operation);

// "1,2,3" of the message numbers; "-" for none.
std::string JoinNumbers(const std::vector<int>& numbers);

// Prints the cell as "FAULT <link> | mode | operation | result | time |
// messages | threads fds" and checks the time limit (scaled) and that no
// thread or descriptor was left behind.
void ReportCell(const char* link, const char* mode, const char* operation, const Observation& o,
                int64_t limit_ms);

}  // namespace nb::testing
