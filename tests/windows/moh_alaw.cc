// moh_alaw WAV OUT [--4khz]: the music-on-hold A-law bytes of a wave file,
// as "nbctl moh alaw" writes them, from a program that needs no more of the
// library than the conversion (the Windows build compares its bytes with the
// Linux build's). Exit 0 with bytes written, 1 otherwise.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "nbcapi/update/wave_converter.h"

int main(int argc, char** argv) {
  const bool four_khz = argc == 4 && std::strcmp(argv[3], "--4khz") == 0;
  if (argc != 3 && !four_khz) {
    std::fprintf(stderr, "usage: moh_alaw WAV OUT [--4khz]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::vector<uint8_t> wave((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) return 1;
  nb::CWaveConverter converter;
  converter.SetWaveData(std::move(wave));
  const int count = converter.Convert(four_khz);
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(converter.Samples().data()),
            static_cast<std::streamsize>(converter.Samples().size()));
  out.flush();
  std::printf("%d\n", count);
  return out && count > 0 ? 0 : 1;
}
