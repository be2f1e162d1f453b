// The value store and factory reset entry points, without JNI: the Java
// program's own registry values below the product's base key, and the reset
// of the device and the library's data to the factory state.
//
// Texts are the library's UTF-8. `user` selects the per-user root, otherwise
// the machine-wide one. Before InitPort has named the base key every function
// returns kEntryNotInitialised; after Exit the registry store stays, so the
// value functions keep working.
#pragma once

#include <cstdint>
#include <string>

namespace nb {

// -1 empty section, -2 empty name, -3 empty value; else the registry's code.
int SpeichereNbString(bool user, const std::string& section, const std::string& name,
                      const std::string& value);
// -1 empty section, -2 empty name; else the registry's code.
int SpeichereNbInt(bool user, const std::string& section, const std::string& name,
                   int32_t value);
// The DWORD; -1 empty section or not readable, -2 empty name.
int32_t LeseNbInt(bool user, const std::string& section, const std::string& name);
// Reads "Files"\"UpdateFile" and returns the registry's code of that read
// (0 = read); the text itself only goes to the debug log.
int LeseNbString(bool user);
// Factory reset of the device, the call lists, the LCR file and the
// registry's user values: 0; -1 when the device refused its reset (the other
// steps run all the same, their failures ignored).
int WerksEinstellungen();

// The terminal-type values of extensions 1 to `count` back to type 0 and
// second number 5, with their log lines (shared with the registry entries).
void ResetTerminalTypes(int count);

}  // namespace nb
