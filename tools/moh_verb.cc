// nbctl moh convert WAV OUT [--4khz] [--type N]
//     converts a wave file to music on hold and writes the 66,572-byte block
//     file (as "MOH.dat"); type 0..3 (default 3) goes into the block's type
//     marker. Prints the number of A-law bytes. A file that yields none (not
//     a wave, no samples, a question answered No) writes nothing and exits
//     with 1.
// nbctl moh alaw WAV OUT [--4khz]
//     writes only the A-law bytes.
// Questions about damaged wave files go to standard error and take their
// answer from NBCAPI_ANSWER (default no).
#include <cstdio>
#include <fstream>
#include <string>

#include "nbcapi/update/update_file.h"
#include "nbcapi/update/wave_converter.h"
#include "tools/moh_options.h"
#include "tools/verb.h"

namespace nb::tool {
namespace {

constexpr char kUsage[] = "usage: moh convert WAV OUT [--4khz] [--type N] | moh alaw WAV OUT [--4khz]";

int RunMoh(const Args& args) {
  if (args.words.size() < 3) return UsageError(kUsage);
  const std::string& command = args.words[0];
  if (command != "convert" && command != "alaw") return UsageError(kUsage);
  MohOptions options;
  int rc = ParseMohOptions(args.words, 3, command == "convert", kUsage, &options);
  if (rc != kExitOk) return rc;
  CWaveConverter converter;
  if (!converter.ReadWaveFile(args.words[1])) {
    std::fprintf(stderr, "nbctl: cannot read %s\n", args.words[1].c_str());
    return kExitFailed;
  }
  const int count = converter.Convert(options.four_khz);
  // A file that holds no sound gives no output: a block of silence would
  // load as if it were music.
  if (count == 0) {
    std::fprintf(stderr, "nbctl: %s: no samples (wave code %d%s%s), nothing written\n",
                 args.words[1].c_str(), converter.LastWaveCode(),
                 converter.LastError().empty() ? "" : ", ", converter.LastError().c_str());
    return kExitFailed;
  }
  bool written;
  if (command == "convert") {
    written = MakeMohFile(converter.Samples(), options.type)->WriteBlocks(args.words[2]);
  } else {
    std::ofstream out(args.words[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(converter.Samples().data()),
              static_cast<std::streamsize>(converter.Samples().size()));
    out.flush();
    written = static_cast<bool>(out);
  }
  if (!written) {
    std::fprintf(stderr, "nbctl: cannot write %s\n", args.words[2].c_str());
    return kExitFailed;
  }
  std::printf("%d\n", count);
  return kExitOk;
}

}  // namespace

NB_NBCTL_VERB(moh, "moh convert WAV OUT [--4khz] [--type N] | moh alaw WAV OUT [--4khz]", RunMoh);

}  // namespace nb::tool
