#include "tests/support/test_env.h"

#include <stdlib.h>

namespace nb::testing {

int SetEnv(const char* name, const char* value) { return setenv(name, value, 1); }
int UnsetEnv(const char* name) { return unsetenv(name); }

}  // namespace nb::testing
