// The platform's part of the private world (private_world_linux.cc,
// private_world_windows.cc): what points the platform's settings, folders and
// serial ports into the world's folder, and the checks that it took.
#pragma once

#include <string>

namespace nb::testing {

// Points everything into `root`; refuses (exits) when something did not take.
void EnterPlatformWorld(const std::string& root);
// Undoes what outlives the process (nothing on Linux).
void LeavePlatformWorld();

// Ends the test program with a message and status 3.
[[noreturn]] void Refuse(const std::string& why);
// Sets the variable or refuses.
void SetOrRefuse(const char* name, const std::string& value);

}  // namespace nb::testing
