// The external restriction entry points, without JNI: ten named zones with
// up to ten named prefixes each, and per extension the zones it may not call,
// kept in the LCR source file named by the settings.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace nb {

struct ExternRestrictions {
  static constexpr int kZones = 10;
  static constexpr int kPrefixes = 100;  // entry 10 * zone + place
  std::array<std::string, kZones> zone_names;
  std::array<std::string, kPrefixes> prefix_names, prefixes;
  // barred[10 * (port - 1) + zone] != 0: that port may not call the zone.
  std::array<int32_t, 40> barred{};
};

// Reads the restrictions from the LCR source: 0 with `*filled` set; 0 with
// it clear when there is no file and no registry value naming one; -1 no
// port object, or the file named is missing; -2 the file cannot be read.
int GetExternSperre(ExternRestrictions* out, bool* filled);

// SetExternSperre's result when the table was compiled and handed to the
// update procedure and the update ended without success. No compiler result
// negates to it (they give -1, -2, -10, -12, -13, -14).
inline constexpr int kRestrictionUpdateFailed = -3;

// Writes the LCR source, compiles it and loads the table into the device,
// waiting up to 20 s for the update: 3 to 20 the seconds waited (20: still
// running, then stopped); 0 the source could not be written; -1 no port
// object; kRestrictionUpdateFailed the update ended without success (the
// source and the settings are written); the negated compiler result when
// compiling failed (nothing sent, settings unchanged). Only the flags of the
// first `extensions` ports are used.
int SetExternSperre(const ExternRestrictions& in);

}  // namespace nb
