// A process killed at random moments while it appends and packs: the table
// it leaves opens, holds whole records only, and keeps every record whose
// append was reported, less the ones whose deletion was reported.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "nbcapi/calldata/incoming_call_list.h"
#include "nbcapi/platform/clock.h"
#include "tests/support/private_world.h"

namespace nb {
namespace {

CIncomingCall CallNo(int i) {
  CIncomingCall c;
  c.number = "n" + std::to_string(i);
  c.slot = static_cast<uint32_t>(i % 4);
  c.time = {2004, 1 + i % 12, 1 + i % 28, 10, 0, 0};
  return c;
}

// The child: appends calls 0, 1, 2, ... and after every third deletes record
// 1 (the oldest left), writing "A<i>" or "D" to `fd` once each call returned.
[[noreturn]] void Writer(const std::string& path, int first, int fd) {
  CIncomingCallList list;
  if (!list.Open(path)) _exit(3);
  for (int i = first;; ++i) {
    if (!list.Add(CallNo(i))) _exit(4);
    std::string msg = "A" + std::to_string(i) + "\n";
    if (write(fd, msg.data(), msg.size()) < 0) _exit(5);
    if (i % 3 == 2) {
      if (!list.Delete(1)) _exit(6);
      if (write(fd, "D\n", 2) < 0) _exit(5);
    }
  }
}

TEST(TableCrashTest, KilledWritersLeaveWholeTables) {
  std::string path = testing::PrivateWorld::Dir("crash") + "/Anrufe.dbf";
  std::mt19937 rng(11);
  int next = 0;
  std::vector<int> expect;  // the calls the table must hold, in record order
  for (int round = 0; round < 25; ++round) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      Writer(path, next, fds[1]);
    }
    close(fds[1]);
    Clock::SleepMs(static_cast<int64_t>(1 + rng() % 15));
    kill(child, SIGKILL);
    int status;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed with " << WEXITSTATUS(status);
    std::string reports;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) reports.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    // Replay the reports; the last call may have been cut short either way.
    size_t pos = 0;
    while ((pos = reports.find('\n')) != std::string::npos) {
      std::string line = reports.substr(0, pos);
      reports.erase(0, pos + 1);
      if (line[0] == 'A') {
        expect.push_back(std::stoi(line.substr(1)));
        next = expect.back() + 1;
      } else {
        expect.erase(expect.begin());
      }
    }
    CIncomingCallList list;
    ASSERT_TRUE(list.Open(path)) << round;
    std::vector<int> present;
    CIncomingCall c;
    for (int32_t r = list.First(&c); r > 0; r = list.Next(&c)) {
      ASSERT_EQ(c.number.substr(0, 1), "n") << round;
      int i = std::stoi(c.number.substr(1));
      ASSERT_EQ(c.slot, static_cast<uint32_t>(i % 4)) << round;
      present.push_back(i);
    }
    std::sort(present.begin(), present.end());
    // An unreported append may be there (the next number), and an
    // unreported deletion may have removed the oldest.
    std::vector<int> with_next = expect;
    with_next.push_back(next);
    auto matches = [&present](std::vector<int> v) {
      if (v == present) return true;
      if (!v.empty()) v.erase(v.begin());
      return v == present;
    };
    bool ok = matches(expect) || matches(with_next);
    ASSERT_TRUE(ok) << "round " << round << ": " << present.size() << " present, "
                    << expect.size() << " expected";
    expect = present;
    next = present.empty() ? next : std::max(next, present.back() + 1);
  }
}

}  // namespace
}  // namespace nb
