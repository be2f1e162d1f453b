// nbctl frame encode HEX: prints the frame of a payload.
// nbctl frame decode HEX: feeds bytes to a decoder, one line per event (the
// payload, or "discarded" for a frame thrown away).
// HEX is hex digits, white space allowed anywhere (one word or several).
#include <cstdio>
#include <string>
#include <vector>

#include "nbcapi/common/hex_text.h"
#include "nbcapi/device/frame_codec.h"
#include "nbcapi/device/frame_format.h"
#include "tools/verb.h"

namespace nb::tool {
namespace {

class PrintingReporter : public FrameReporter {
 public:
  void OnPayload(const uint8_t* payload, size_t size) override {
    std::printf("%s\n", HexBytes(payload, size).c_str());
  }
  void OnDiscarded() override { std::printf("discarded\n"); }
};

int RunFrame(const Args& args) {
  if (args.words.empty() || (args.words[0] != "encode" && args.words[0] != "decode")) {
    return UsageError("usage: nbctl frame encode HEX | frame decode HEX");
  }
  std::string text;
  for (size_t i = 1; i < args.words.size(); ++i) text += args.words[i] + " ";
  std::vector<uint8_t> bytes;
  std::string error;
  if (!ParseHex(text, &bytes, &error)) return UsageError("frame: " + error);
  if (bytes.empty()) return UsageError("frame: no bytes given");

  FrameCodec codec;
  if (args.words[0] == "encode") {
    if (bytes.size() > frame::kMaxPayload) {
      return UsageError("frame: a payload is 1 to 1024 bytes long, not " +
                        std::to_string(bytes.size()));
    }
    const uint8_t* p = bytes.data();
    size_t n = bytes.size();
    if (codec.Encode(FrameCodec::kChannel, &p, &n) == 0) {
      std::fprintf(stderr, "nbctl: frame: the payload could not be encoded\n");
      return kExitFailed;
    }
    std::printf("%s\n", HexBytes(p, n).c_str());
    return kExitOk;
  }
  PrintingReporter reporter;
  codec.Feed(FrameCodec::kChannel, bytes.data(), bytes.size(), &reporter);
  return kExitOk;
}

}  // namespace

NB_NBCTL_VERB(frame, "frame encode HEX | frame decode HEX", RunFrame);

}  // namespace nb::tool
