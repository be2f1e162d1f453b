// nbctl update info FILE   reads an update file and prints its type name,
//                          version text, blocks (length, records) and the
//                          restart wait; a file that does not read prints the
//                          reader's code and exits with 2.
#include <cstdio>
#include <string>

#include "nbcapi/update/update_file.h"
#include "tools/verb.h"

namespace nb::tool {
namespace {

const char* ReadCodeText(int code) {
  switch (code) {
    case CUpdateFile::kReadEnded: return "content ended where more was required, or no block marker";
    case CUpdateFile::kReadBadRecord: return "bad hexadecimal digit or record cut short";
    case CUpdateFile::kReadBadMarker: return "';' not followed by \"block\"";
    case CUpdateFile::kReadBadChecksum: return "record checksum wrong";
    case CUpdateFile::kReadTooManyBlocks: return "more than 49 blocks";
    default: return "not loaded";
  }
}

int Info(const std::string& path) {
  CUpdateFile file(path);
  if (!file.Load()) {
    std::fprintf(stderr, "nbctl: cannot read %s\n", path.c_str());
    return kExitFailed;
  }
  if (!file.ReadFile()) {
    std::fprintf(stderr, "nbctl: %s: not a valid update file: ReadBlock %d (%s)\n", path.c_str(),
                 file.LastReadError(), ReadCodeText(file.LastReadError()));
    return kExitUsage;
  }
  std::printf("type: %s\nversion: %s\nblocks: %d\n", file.GetName().c_str(),
              file.GetVersion().c_str(), file.GetBlockCount());
  for (int b = 0; b < file.GetBlockCount(); ++b) {
    std::printf("block %d: %zu bytes, %d records\n", b + 1, file.GetBlockLength(b),
                file.GetRecordCount(b));
  }
  std::printf("restart wait: %d s\n", file.GetRestartWaitSeconds());
  return kExitOk;
}

int RunUpdate(const Args& args) {
  if (args.words.size() != 2 || args.words[0] != "info") return UsageError("usage: update info FILE");
  return Info(args.words[1]);
}

}  // namespace

NB_NBCTL_VERB(update, "update info FILE", RunUpdate);

}  // namespace nb::tool
