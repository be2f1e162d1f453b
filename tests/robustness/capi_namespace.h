// Runs a CAPI test in a child of its own: Debian's libcapi20 keeps a
// machine-wide application table in /dev/shm, so each test gets a mount
// namespace with a private /dev/shm. The parent only checks that the child
// passed.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace nb::testing {

inline constexpr char kRealCapiLibrary[] = "/usr/lib/x86_64-linux-gnu/libcapi20.so.3";
inline constexpr char kCapiInside[] = "NB_CAPI_TEST_INSIDE";

inline bool InsideCapiNamespace() { return std::getenv(kCapiInside) != nullptr; }

// Empty when the test can run here; else why not.
inline std::string CapiNamespaceMissing() {
  if (access(kRealCapiLibrary, R_OK) != 0) return "libcapi20 is not installed";
  if (std::system("unshare -rm true 2>/dev/null") != 0) return "no mount namespaces";
  return "";
}

// In the parent: runs the current test again in a child in its own namespace
// (killed after `limit_s` real seconds) and expects it to pass.
inline void RunCurrentTestInNamespace(int limit_s) {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0) << "cannot find the test program";
  self[n] = '\0';
  std::string filter = std::string(info->test_suite_name()) + "." + info->name();
  std::string command = std::string(kCapiInside) + "=1 timeout -s KILL " +
                        std::to_string(limit_s) + " unshare -rm sh -c " +
                        "'mount -t tmpfs -o size=4m tmpfs /dev/shm && exec \"$0\" " +
                        "--gtest_filter=\"$1\"' '" + self + "' '" + filter + "'";
  int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << filter << " failed in its namespace (status " << status << ")";
}

// Points the world's libcapi20 at the simulator's controller.
inline void WriteCapiConfig(int port) {
  std::ofstream(std::string(std::getenv("HOME")) + "/.capi20rc")
      << "REMOTE rcapi 127.0.0.1 " << port << "\nTRACELEVEL 0\n";
}

}  // namespace nb::testing
