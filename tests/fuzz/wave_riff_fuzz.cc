// RIFF/WAVE walk on arbitrary bytes, answering Yes and then No: never a
// crash, and what it reports lies inside the file or is flagged.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "nbcapi/common/messages.h"
#include "nbcapi/update/wave_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (int answer : {nb::kIdYes, nb::kIdNo}) {
    nb::WaveInfo info;
    int code = nb::ReadWaveInfo(
        data, size, [answer](const std::string&, const std::string&, unsigned) { return answer; },
        &info);
    if (code == nb::kWaveOk) {
      if (info.format.size() < nb::kWaveFormatMin) std::abort();
      if (info.has_data && info.data_offset > size) std::abort();
      if (info.fact_samples < 0) std::abort();
    }
  }
  return 0;
}
