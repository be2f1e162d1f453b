// Music-on-hold conversion of a 10-second 44.1 kHz stereo wave into the
// block file, beside sox converting the same file to 8 kHz A-law, in the same
// run. Goals: no slower than sox and at most 100 ms per conversion.
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <stdlib.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "nbcapi/update/update_file.h"
#include "nbcapi/update/wave_converter.h"

namespace {

// Times two routes from the same generated wave: reading, converting and writing the block file in
// this process, and a sox command run through the shell. The first call of WavePath creates the
// wave inside Folder; both keep their result in a static local, so the benchmarks share one folder
// and one input.
const std::string& Folder() {
  static const std::string folder = [] {
    char name[] = "/tmp/nbbench-moh-XXXXXX";
    const char* made = mkdtemp(name);
    return std::string(made ? made : "/tmp");
  }();
  return folder;
}

const std::string& WavePath() {
  static const std::string path = [] {
    std::string p = Folder() + "/ten.wav";
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* sf = sf_open(p.c_str(), SFM_WRITE, &info);
    // Ten seconds are 441,000 frames of two interleaved samples, left at even and right at odd
    // positions. The peaks of 12,000 and 9,000 fit a 16-bit sample, so the casts cannot overflow.
    std::vector<short> frames(44100 * 10 * 2);
    for (size_t i = 0; i < frames.size() / 2; ++i) {
      double t = static_cast<double>(i) / 44100;
      frames[2 * i] = static_cast<short>(12000 * std::sin(2 * M_PI * 440 * t));
      frames[2 * i + 1] = static_cast<short>(9000 * std::sin(2 * M_PI * 660 * t));
    }
    // This call counts frames, not single samples, hence no factor of 2.
    sf_writef_short(sf, frames.data(), 44100 * 10);
    // Closing completes the wave's header, which readers of the returned path depend on.
    sf_close(sf);
    return p;
  }();
  return path;
}

void BM_MohConvert(benchmark::State& state) {
  const std::string out = Folder() + "/MOH.dat";
  for (auto _ : state) {
    nb::CWaveConverter converter;
    if (!converter.ReadWaveFile(WavePath())) state.SkipWithError("cannot read the wave");
    int n = converter.Convert(false);
    if (n != 65536) state.SkipWithError("conversion did not fill the block");
    // `converter` is declared first and so outlives `file`, which is given a pointer to its
    // samples.
    nb::CUpdateFile file(converter.Samples().data(), converter.Samples().size());
    file.SetWaveType(3);
    file.AddWaveUpdate();
    file.AddEndRecords();
    file.WriteBlocks(out);
  }
}
BENCHMARK(BM_MohConvert)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SoxToAlaw(benchmark::State& state) {
  const std::string command = "sox " + WavePath() + " -r 8000 -c 1 -e a-law " + Folder() +
                              "/sox.wav 2>/dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("sox failed");
  }
}
// sox works in a child process, so wall time is needed to see its cost; the conversion uses it
// too, for a like comparison.
BENCHMARK(BM_SoxToAlaw)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
