// CI runs as root, and root opens any device: these cases run the opening
// code as an ordinary user (uid/gid 65534 through setpriv).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <grp.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/serial/pty_pair.h"
#include "tests/support/private_world.h"

namespace nb {
namespace {

using testing::PtyPair;

// Runs the helper as nobody on `device` (debug log to `log` when given);
// returns its output.
std::string RunHelperAsNobody(const std::string& device, const std::string& log = "") {
  std::string command = "setpriv --reuid=65534 --regid=65534 --clear-groups " +
                        std::string(NB_SERIAL_OPEN_HELPER) + " " + device + " " + log + " 2>&1";
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return "popen failed";
  std::string out;
  char buf[256];
  while (fgets(buf, sizeof buf, p) != nullptr) out += buf;
  int status = pclose(p);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out += " [exit status " + std::to_string(status) + "]";
  return out;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(SerialUnprivilegedTest, OrdinaryUserGetsClearResultsForPermissionAndExclusiveOpen) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to change users";
  if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "setpriv is not installed";
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  const std::string& dev = pty.slave_path();
  struct Case {
    const char* name;
    mode_t mode;
    std::string expected;
  };
  const Case cases[] = {
      // Not allowed to open the device: result 1 with EACCES, no crash; no
      // group to name (root's group may not be joined for this).
      {"device only root may open", 0600,
       "open=1 errno=" + std::to_string(EACCES) + " second=-1 refused=" + dev + " group=\n"},
      // Allowed: the lock keeps a second opener out for this user too.
      {"device everyone may open", 0666, "open=0 errno=0 second=1 refused= group=\n"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(chmod(dev.c_str(), c.mode), 0) << c.name;
    EXPECT_EQ(RunHelperAsNobody(dev), c.expected) << c.name;
  }
}

// The usual case: the device belongs to group dialout, the user is not in it.
// The refusal names the group, and the debug log says why.
TEST(SerialUnprivilegedTest, RefusalNamesTheDevicesGroupInTheLog) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to change users";
  if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "setpriv is not installed";
  group* dialout = getgrnam("dialout");
  if (dialout == nullptr) GTEST_SKIP() << "no group dialout";
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  const std::string& dev = pty.slave_path();
  ASSERT_EQ(chown(dev.c_str(), 0, dialout->gr_gid), 0);
  ASSERT_EQ(chmod(dev.c_str(), 0660), 0);
  // A log folder the other user may write in.
  std::string dir = testing::PrivateWorld::Dir("unprivileged_log");
  ASSERT_EQ(chmod(testing::PrivateWorld::Root().c_str(), 0711), 0);
  ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
  std::string log = dir + "/debug.log";
  unlink(log.c_str());

  std::string out = RunHelperAsNobody(dev, log);
  std::string line = "COM1: " + dev +
                     ": keine Berechtigung zum Öffnen; der Benutzer gehört nicht zur Gruppe dialout";
  EXPECT_NE(out.find("open=1 errno=" + std::to_string(EACCES) + " second=-1 refused=" + dev +
                     " group=dialout\n"),
            std::string::npos)
      << out;
  EXPECT_NE(ReadFile(log).find(line + "\r\n"), std::string::npos) << ReadFile(log);
}

}  // namespace
}  // namespace nb
