// Identification and dialling entry points, without JNI.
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
// Dials `number` (UTF-8) for the extension (the low 8 bits are sent), then
// pauses 10 s: the dial result; kEntryNotInitialised without a port object.
int Waehle(int extension, const std::string& number);
// 1 hung up, 0 failed, kEntryNotInitialised without a port object.
int Auflegen(int extension);

}  // namespace nb
