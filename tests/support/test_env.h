// Setting the process environment from tests: setenv on Linux, _putenv_s on
// Windows (test_env_linux.cc, test_env_windows.cc).
#pragma once

namespace nb::testing {

// True when the variable now has the value.
bool SetEnv(const char* name, const char* value);
// True when the variable is now unset.
bool UnsetEnv(const char* name);

}  // namespace nb::testing
