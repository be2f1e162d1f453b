// The update entry points, without JNI: checking an update file against the
// connected device, and loading firmware or music on hold into it.
#pragma once

#include <array>
#include <string>

namespace nb {

inline constexpr int kUpdateInfoFields = 5;

// The value of a version text such as "29.03.31": the integers read at
// character positions 0, 3 and 6 (as atoi reads them; nothing readable, or a
// text too short, gives 0) weighted 10,000, 100 and 1.
long VersionValue(const std::string& text);

// Checks the update file at `path` (UTF-8) against the device identified
// last: 1 newer, 0 same version, -1 older (`info` then holds type name, "",
// "", version text, ""); -2 for another device type; -4 not a valid update
// file; -5 cannot be read; -6 no file at `path`, or the library is not
// initialised. `info` is left alone on the negative results.
int IdentUpdateDatei(const std::string& path, std::array<std::string, kUpdateInfoFields>* info);

// Runs a firmware update (flags 1) or a music-on-hold update (flags & 5 set)
// and blocks until the worker ends: the seconds waited (2 or more) when the
// device came back; -1 unsupported flags, worker not started or update
// failed; -2 the wave file cannot be read or holds no sound (not a wave
// file, no samples, a damaged file not to be loaded): nothing is sent and no
// copy written; kEntryNotInitialised.
int Update(const std::string& path, int flags);

}  // namespace nb
