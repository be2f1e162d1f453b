#include "tests/support/test_env.h"

#include <stdlib.h>
#include <windows.h>

namespace nb::testing {

// The C runtime cannot hold an empty variable (_putenv_s with "" removes
// it), the process environment can: an empty value is set there, where
// GetEnvironmentVariableW and child processes see it and getenv does not.
int SetEnv(const char* name, const char* value) {
  if (*value != '\0') return _putenv_s(name, value) == 0 ? 0 : -1;
  _putenv_s(name, "");
  return SetEnvironmentVariableA(name, "") ? 0 : -1;
}

int UnsetEnv(const char* name) {
  _putenv_s(name, "");
  return SetEnvironmentVariableA(name, nullptr) || GetLastError() == ERROR_ENVVAR_NOT_FOUND ? 0
                                                                                           : -1;
}

}  // namespace nb::testing
