// Update file reader on arbitrary content: any result, never a crash; what
// reads must hand out whole records that fit their block.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "nbcapi/update/update_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nb::CUpdateFile file("fuzz");
  file.LoadContent(std::vector<uint8_t>(data, data + size));
  if (!file.ReadFile()) return 0;
  size_t total = 0;
  for (int b = 0; b < file.GetBlockCount(); ++b) {
    uint8_t record[259];
    size_t offset = 0;
    int n;
    while ((n = file.GetLine(b, record, &offset)) > 0) {
      if (n < 4 || n > 259 || n != record[0] + 4) std::abort();
    }
    if (offset != file.GetBlockLength(b)) std::abort();
    total += offset;
  }
  if (total != file.GetTotalLength() || file.GetBlockCount() > 49) std::abort();
  file.GetRestartWaitSeconds();
  return 0;
}
