// The --state file: the device's records as JSON, {"records": {...}} in the
// form of DeviceState::RecordsJson (the output of the control command
// `state` reads back as well; its other members are ignored).
#pragma once

#include <string>

#include "sim/device_state.h"

namespace nb::sim {

// Loads the records from `path` into *state. A missing file is not an error
// (*existed false, state unchanged). Any other failure returns false with
// *error set and the state unchanged.
bool LoadStateFile(const std::string& path, DeviceState* state, bool* existed, std::string* error);

// Writes the records to `path` through a temporary file and a rename, so a
// reader sees the old or the new file, never half of one.
bool SaveStateFile(const std::string& path, const DeviceState& state, std::string* error);

}  // namespace nb::sim
