/*
 * Checks that IgnoreSigpipeIfDefault replaces the SIGPIPE action only when it is the default one.
 * Each row installs a starting handler, makes the call and reads the handler back. The action
 * belongs to the whole process, so a scope object saves it first and puts it back when the test
 * ends.
 */
#include "nbcapi/platform/signals.h"

#include <gtest/gtest.h>
#include <signal.h>

namespace nb {
namespace {

void Custom(int) {}

struct Restore {
  struct sigaction saved {};
  Restore() { sigaction(SIGPIPE, nullptr, &saved); }
  ~Restore() { sigaction(SIGPIPE, &saved, nullptr); }
};

void SetHandler(void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGPIPE, &sa, nullptr);
}

void (*CurrentHandler())(int) {
  struct sigaction now {};
  // With a null new action, sigaction only reports the current one.
  sigaction(SIGPIPE, nullptr, &now);
  return now.sa_handler;
}

TEST(SignalsTest, SigpipeIsIgnoredOnlyWhereItHasItsDefault) {
  Restore restore;
  struct Case {
    const char* name;
    void (*before)(int);
    void (*after)(int);
  };
  const Case cases[] = {
      {"default becomes ignored", SIG_DFL, SIG_IGN},
      {"someone else's handler stays", Custom, Custom},
      {"already ignored stays ignored", SIG_IGN, SIG_IGN},
  };
  for (const Case& c : cases) {
    SetHandler(c.before);
    IgnoreSigpipeIfDefault();
    EXPECT_EQ(CurrentHandler(), c.after) << c.name;
  }
}

}  // namespace
}  // namespace nb
