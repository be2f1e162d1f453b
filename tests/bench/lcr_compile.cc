// Compiling the largest LCR source there can be (499 tree nodes, 240
// providers, 64 time tables) into its eight table files. Goal: at most
// 20 ms median. Run with --benchmark_repetitions=10 for the median.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "nbcapi/lcr/lcr_compiler.h"

namespace {

// Builds a source text in memory, writes it once into a new temporary folder and times repeated
// compilations of that one file. Building and writing stay outside the timed loop. A failed
// compilation marks the benchmark as failed and leaves the loop, so the folder is still removed.
std::string MaximalSource() {
  std::string s = "[Version]\r\n290332;\r\n[Provider]\r\n";
  for (int p = 0; p < 240; ++p) s += std::to_string(p) + "\t0100" + std::to_string(p) + "\tP;\r\n";
  s += "[Restriction]\r\n1 1 2 3;\r\n2 4 5;\r\n[FlagsTimer]\r\n1\t7;\r\n[Time]\r\n";
  for (int a = 0; a < 64; ++a) {
    s += "### Area\r\n" + std::to_string(a);
    // Each area lists 48 providers, broken onto a second line after the 24th. The numbering runs
    // on between areas, so areas 0 to 4 name all 240 providers and area 5 starts again at 0.
    for (int slot = 0; slot < 48; ++slot) {
      s += "\t" + std::to_string((a * 48 + slot) % 240);
      if (slot == 23) s += "\t\r\n";
    }
    s += "\t;\r\n";
  }
  s += "[Area]\r\n";
  char digits[8];
  int k = 0;
  for (int n = 0; n < 100; ++n, ++k) {
    std::snprintf(digits, sizeof digits, "%02d", n);
    s += std::string(digits) + "\t" + std::to_string(k % 64) + "\tName;\r\n";
  }
  // `k` carries on from the two-digit loop, so "000" gets time table 100 % 64 = 36.
  for (int n = 0; n < 388; ++n, ++k) {
    std::snprintf(digits, sizeof digits, "%03d", n);
    s += std::string(digits) + "\t" + std::to_string(k % 64) + "\tName;\r\n";
  }
  return s + "[End]\r\n";
}

void BM_CompileMaximalSource(benchmark::State& state) {
  char dir_template[] = "/tmp/lcr_bench.XXXXXX";
  const char* dir = mkdtemp(dir_template);
  if (dir == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string path = std::string(dir) + "/max.lcr";
  std::ofstream(path, std::ios::binary) << MaximalSource();
  for (auto _ : state) {
    int result = nb::lcr::Make_LCRTable(path, nb::lcr::NullReporter());
    if (result != 0) {
      state.SkipWithError("compilation failed");
      break;
    }
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_CompileMaximalSource)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
