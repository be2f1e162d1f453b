#include "tests/support/test_env.h"

#include <stdlib.h>

namespace nb::testing {

bool SetEnv(const char* name, const char* value) { return setenv(name, value, 1) == 0; }
bool UnsetEnv(const char* name) { return unsetenv(name) == 0; }

}  // namespace nb::testing
