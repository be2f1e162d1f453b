// The binding against Debian's real libcapi20 where no controller can be
// reached: all entry points bind by name, and opening fails at once instead of
// hanging. The library keeps machine-wide state in /dev/shm from the moment it
// is loaded, so the probe runs in a mount namespace with a /dev/shm of its own.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/private_world.h"

namespace nb {
namespace {

using testing::PrivateWorld;

constexpr char kRealLibrary[] = "/usr/lib/x86_64-linux-gnu/libcapi20.so.3";

// A loopback port nobody listens on.
int ClosedPort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  int port = ntohs(a.sin_port);
  close(s);
  return port;
}

std::string RunProbe(const std::string& home) {
  std::string command = "HOME=" + home + " NBCAPI_CAPI_LIBRARY=libcapi20.so.3 timeout 20 " +
                        "unshare -rm sh -c 'mount -t tmpfs -o size=4m tmpfs /dev/shm && exec " +
                        NB_CAPI_PROBE + "' 2>/dev/null";
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return "popen failed";
  std::string out;
  char buf[256];
  while (fgets(buf, sizeof buf, p) != nullptr) out += buf;
  int status = pclose(p);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    out += " [exit " + std::to_string(status) + "]";
  }
  return out;
}

TEST(CapiRealLibraryTest, BindsAndFailsFastWithoutAController) {
  if (access(kRealLibrary, R_OK) != 0) GTEST_SKIP() << "libcapi20 is not installed";
  if (system("unshare -rm true 2>/dev/null") != 0) GTEST_SKIP() << "no mount namespaces";
  struct Case {
    const char* name;
    std::string config;  // the .capi20rc; empty: none
  };
  const Case cases[] = {
      {"no configuration", ""},
      {"remote controller not listening",
       "REMOTE rcapi 127.0.0.1 " + std::to_string(ClosedPort()) + "\nTRACELEVEL 0\n"},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string home = PrivateWorld::Dir("capi-home-" + std::to_string(++n));
    if (!c.config.empty()) std::ofstream(home + "/.capi20rc") << c.config;
    std::string out = RunProbe(home);
    int bound = -1, wait = -1, open = -1;
    double ms = -1;
    ASSERT_EQ(std::sscanf(out.c_str(), "bound=%d wait=%d open=%d ms=%lf", &bound, &wait, &open,
                          &ms),
              4)
        << c.name << ": " << out;
    EXPECT_EQ(bound, 1) << c.name;
    EXPECT_EQ(wait, 1) << c.name;
    EXPECT_EQ(open, 0) << c.name;
    EXPECT_LT(ms, 2000.0) << c.name;
  }
}

}  // namespace
}  // namespace nb
