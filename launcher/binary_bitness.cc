#include "launcher/binary_bitness.h"

#include <cstdint>
#include <fstream>

namespace konfigstart {
namespace {

uint32_t Little(const unsigned char* p, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

}  // namespace

Bitness BitnessOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char dos[64];
  if (!in.read(reinterpret_cast<char*>(dos), sizeof dos) || dos[0] != 'M' || dos[1] != 'Z') {
    return Bitness::kUnknown;
  }
  // e_lfanew: where the "PE\0\0" signature and the file header start.
  uint32_t pe = Little(dos + 0x3C, 4);
  unsigned char head[6];
  if (!in.seekg(pe) || !in.read(reinterpret_cast<char*>(head), sizeof head) ||
      head[0] != 'P' || head[1] != 'E' || head[2] != 0 || head[3] != 0) {
    return Bitness::kUnknown;
  }
  switch (Little(head + 4, 2)) {
    case 0x014C: return Bitness::k32;  // IMAGE_FILE_MACHINE_I386
    case 0x8664:                        // IMAGE_FILE_MACHINE_AMD64
    case 0xAA64: return Bitness::k64;  // IMAGE_FILE_MACHINE_ARM64
    default: return Bitness::kUnknown;
  }
}

const char* BitnessName(Bitness bitness) {
  switch (bitness) {
    case Bitness::k32: return "32-bit";
    case Bitness::k64: return "64-bit";
    default: return "";
  }
}

}  // namespace konfigstart
