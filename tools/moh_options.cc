/*
 * Reads the options that the music-on-hold verbs share and turns converted samples into an update
 * file object, which the caller then owns.
 */
#include "tools/moh_options.h"

#include "tools/verb.h"

namespace nb::tool {

int ParseMohOptions(const std::vector<std::string>& words, size_t from, bool allow_type,
                    const char* usage, MohOptions* options) {
  for (size_t i = from; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (w == "--4khz") {
      options->four_khz = true;
    } else if (w == "--type" && allow_type && i + 1 < words.size()) {
      // The increment consumes the value, so the loop does not take it for an option. A --type
      // without a value ends in the usage error.
      const std::string& t = words[++i];
      if (t.size() != 1 || t[0] < '0' || t[0] > '3') return UsageError("--type takes 0 to 3");
      options->type = t[0] - '0';
    } else {
      return UsageError(usage);
    }
  }
  return kExitOk;
}

std::unique_ptr<CUpdateFile> MakeMohFile(const std::vector<uint8_t>& samples, int type) {
  auto file = std::make_unique<CUpdateFile>(samples.data(), samples.size());
  file->SetWaveType(type);
  file->AddWaveUpdate();
  file->AddEndRecords();
  return file;
}

}  // namespace nb::tool
