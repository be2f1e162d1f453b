// Where the binary that holds some code lies: the shared library or the
// program, whichever contains the address.
#pragma once

#include <string>

namespace nb::platform {

// The folder (absolute; on Linux symbolic links resolved; no trailing
// separator) of the binary that contains `address`; empty when it cannot be
// told.
std::string DirectoryOfBinaryContaining(const void* address);

}  // namespace nb::platform
