// For tests under the private world on Windows, which remaps the registry's
// roots into keys of its own (private_world_windows.cc): what exists only in
// the real HKEY_LOCAL_MACHINE (the 32-bit and 64-bit views of Software, the
// spooler's port list) is reached by undoing the remapping of that root while
// a RealMachineRoot lives. A test that writes there uses a key of its own and
// removes it.
#pragma once

#include <windows.h>

namespace nb::testing {

class RealMachineRoot {
 public:
  RealMachineRoot() {
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, nullptr, 0, KEY_ALL_ACCESS, &world_) != ERROR_SUCCESS) {
      world_ = nullptr;
    }
    ::RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
  }
  ~RealMachineRoot() {
    ::RegOverridePredefKey(HKEY_LOCAL_MACHINE, world_);  // the system keeps its own reference
    if (world_ != nullptr) ::RegCloseKey(world_);
  }
  RealMachineRoot(const RealMachineRoot&) = delete;
  RealMachineRoot& operator=(const RealMachineRoot&) = delete;

 private:
  HKEY world_ = nullptr;
};

}  // namespace nb::testing
