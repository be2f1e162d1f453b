// What the music-on-hold verbs share: their options and the block they build.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "nbcapi/update/update_file.h"

namespace nb::tool {

struct MohOptions {
  bool four_khz = false;  // --4khz
  int type = 3;           // --type N, 0..3
};

// Parses words[from..]: --4khz and, when `allow_type`, --type N. Returns
// kExitOk, or the usage error's status after printing it.
int ParseMohOptions(const std::vector<std::string>& words, size_t from, bool allow_type,
                    const char* usage, MohOptions* options);

// The music-on-hold block of `samples` (silence where there are none).
std::unique_ptr<CUpdateFile> MakeMohFile(const std::vector<uint8_t>& samples, int type);

}  // namespace nb::tool
