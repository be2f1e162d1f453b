// Whether a Windows program or DLL is 32-bit or 64-bit, from its PE header.
//
// A 32-bit Java runtime loads only a 32-bit NbCapi.dll and a 64-bit runtime
// only a 64-bit one; telling the user which is which beats the runtime's own
// "UnsatisfiedLinkError" deep inside the configurator.
#pragma once

#include <filesystem>

namespace konfigstart {

enum class Bitness { kUnknown, k32, k64 };

// The bitness of the PE image at `path` (i386 is 32-bit; x86-64 and ARM64 are
// 64-bit); kUnknown when the file is missing or no PE image.
Bitness BitnessOf(const std::filesystem::path& path);

// "32-bit" or "64-bit" ("" for kUnknown).
const char* BitnessName(Bitness bitness);

}  // namespace konfigstart
