// The settings file in memory: the bytes of a store, and a store from bytes
// (settings_file_format.h gives the layout). CSettings::LeseDatei and
// SchreibeDatei use these with the file named by Files.Configuration; the
// tools use them directly.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "nbcapi/config/settings.h"

namespace nb {

// The version-8 file of `settings` (its modified flag is left as it is).
std::string FormatSettingsFile(const CSettings& settings);

// Reads `bytes` into `*settings`. Only a whole, well-formed file changes it:
// on failure `*settings` is untouched and `*error` says where and why. The
// version found is put in `*version` when given.
bool ParseSettingsFile(std::string_view bytes, CSettings* settings, uint32_t* version,
                       std::string* error);

}  // namespace nb
