// Setting the process environment from tests, as setenv and unsetenv do:
// setenv on Linux, _putenv_s on Windows (test_env_linux.cc, test_env_windows.cc).
#pragma once

namespace nb::testing {

// 0 when the variable now has the value (an empty one too).
int SetEnv(const char* name, const char* value);
// 0 when the variable is now unset.
int UnsetEnv(const char* name);

}  // namespace nb::testing
