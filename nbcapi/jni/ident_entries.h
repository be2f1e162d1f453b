// The identification entry point, without JNI.
#pragma once

#include <array>
#include <string>

namespace nb {

inline constexpr int kIdentFields = 6;

// Identifies the device into the settings' version record and fills the six
// fields: device type, subtype, last update, version, version date, the
// update file last loaded. 0; -1 the device did not identify itself; -2 the
// text could not be taken apart; kEntryNotInitialised.
int Ident(std::array<std::string, kIdentFields>* fields);
}  // namespace nb
