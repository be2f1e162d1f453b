// CI runs as root, and root opens any device: these cases run the opening
// code as an ordinary user (uid/gid 65534 through setpriv).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "tests/serial/pty_pair.h"

namespace nb {
namespace {

using testing::PtyPair;

// Runs the helper as nobody on `device`; returns its output line.
std::string RunHelperAsNobody(const std::string& device) {
  std::string command = "setpriv --reuid=65534 --regid=65534 --clear-groups " +
                        std::string(NB_SERIAL_OPEN_HELPER) + " " + device + " 2>&1";
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return "popen failed";
  std::string out;
  char buf[256];
  while (fgets(buf, sizeof buf, p) != nullptr) out += buf;
  int status = pclose(p);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out += " [exit status " + std::to_string(status) + "]";
  return out;
}

TEST(SerialUnprivilegedTest, OrdinaryUserGetsClearResultsForPermissionAndExclusiveOpen) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to change users";
  if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "setpriv is not installed";
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  struct Case {
    const char* name;
    mode_t mode;
    std::string expected;
  };
  const Case cases[] = {
      // Not allowed to open the device: result 1 with EACCES, no crash.
      {"device only root may open", 0600,
       "open=1 errno=" + std::to_string(EACCES) + " second=-1\n"},
      // Allowed: the lock keeps a second opener out for this user too.
      {"device everyone may open", 0666, "open=0 errno=0 second=1\n"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(chmod(pty.slave_path().c_str(), c.mode), 0) << c.name;
    EXPECT_EQ(RunHelperAsNobody(pty.slave_path()), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace nb
