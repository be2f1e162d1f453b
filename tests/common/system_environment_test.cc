/*
 * Checks CSystemEnvironment, which can be built from a given kernel version and country code or,
 * without arguments, from the running system. The first two tests pass invented values, so the
 * host does not matter. The last two set LC_ALL before they construct the object, because the
 * country is taken from the locale.
 */
#include "nbcapi/common/system_environment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/scoped_env.h"

namespace nb {
namespace {

TEST(SystemEnvironmentTest, CountryCodeTextIsCutToSixAndItsDigitsGiveTheNumber) {
  // The text is cut before the number is formed, so "1234567" gives 123456. Reading stops at the
  // first character that is not a digit: "1-809" gives 1 and "x49" gives 0.
  struct Case {
    const char* locale_code;
    const char* text;
    int number;
  } cases[] = {
      {"49", "49", 49},          {"1", "1", 1},       {"", "", 0},
      {"1234567", "123456", 123456}, {"1-809", "1-809", 1}, {"x49", "x49", 0},
  };
  platform::KernelVersion kernel;
  for (const Case& c : cases) {
    CSystemEnvironment env(kernel, c.locale_code);
    EXPECT_EQ(env.CountryCodeText(), c.text) << c.locale_code;
    EXPECT_EQ(env.CountryCode(), c.number) << c.locale_code;
  }
}

TEST(SystemEnvironmentTest, NoWindowsFlagIsSetWhateverTheKernel) {
  // The first entry stays default constructed. The others carry the version numbers of Windows NT
  // 4.0 and 5.1 under the name Linux, so a flag that looked at the numbers alone would show up.
  platform::KernelVersion kernels[3];
  kernels[1] = {true, "Linux", "4.0.0", 4, 0};
  kernels[2] = {true, "Linux", "5.1.0", 5, 1};
  for (const platform::KernelVersion& k : kernels) {
    CSystemEnvironment env(k, "49");
    EXPECT_FALSE(env.IsWin9x()) << k.release;
    EXPECT_FALSE(env.IsNT4()) << k.release;
    EXPECT_FALSE(env.IsNTFamily()) << k.release;
    EXPECT_FALSE(env.IsVersion51Professional()) << k.release;
    EXPECT_FALSE(env.MachineWidePermission()) << k.release;
    EXPECT_EQ(env.ProgramFolder(), "") << k.release;
    EXPECT_EQ(env.DurationFormat(), "%01d:%02d:%02d") << k.release;
  }
  char buf[32];
  // The returned string is a temporary that lives until the end of this statement, so c_str()
  // stays valid during the call.
  std::snprintf(buf, sizeof buf, CSystemEnvironment(kernels[0], "").DurationFormat().c_str(), 1,
                2, 3);
  EXPECT_STREQ(buf, "1:02:03");
}

TEST(SystemEnvironmentTest, GathersTheRunningKernelAndTheCLocaleHasNoCountry) {
  testing::ScopedEnv lc_all("LC_ALL", "C");
  CSystemEnvironment env;
  std::string release;
  std::getline(std::ifstream("/proc/sys/kernel/osrelease"), release);
  ASSERT_FALSE(release.empty());
  EXPECT_TRUE(env.Kernel().known);
  EXPECT_EQ(env.Kernel().name, "Linux");
  EXPECT_EQ(env.Kernel().release, release);
  int major = 0, minor = 0;
  // Reads only the first two numbers and ignores the rest; "5.10.0-8" would give 5 and 10.
  ASSERT_EQ(std::sscanf(release.c_str(), "%d.%d", &major, &minor), 2);
  EXPECT_EQ(env.Kernel().major, major);
  EXPECT_EQ(env.Kernel().minor, minor);
  EXPECT_EQ(env.CountryCodeText(), "");
  EXPECT_EQ(env.CountryCode(), 0);
}

// An unknown locale must end like the C locale, with no country rather than an error.
TEST(SystemEnvironmentTest, ALocaleThatIsNotInstalledGivesNoCountry) {
  testing::ScopedEnv lc_all("LC_ALL", "xx_NOWHERE.UTF-8");
  CSystemEnvironment env;
  EXPECT_EQ(env.CountryCodeText(), "");
  EXPECT_EQ(env.CountryCode(), 0);
}

}  // namespace
}  // namespace nb
