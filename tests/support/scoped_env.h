// Sets or unsets one environment variable for a scope and restores the old
// state afterwards. Not thread-safe: use it while no other thread of the test
// reads the environment.
#pragma once

#include <stdlib.h>

#include <string>

#include "tests/support/test_env.h"

namespace nb::testing {

class ScopedEnv {
 public:
  // `value` null: the variable is unset for the scope.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value != nullptr) {
      SetEnv(name, value);
    } else {
      UnsetEnv(name);
    }
  }
  ~ScopedEnv() {
    if (had_) {
      SetEnv(name_.c_str(), old_.c_str());
    } else {
      UnsetEnv(name_.c_str());
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  bool had_ = false;
  std::string old_;
};

}  // namespace nb::testing
