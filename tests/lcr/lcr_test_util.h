// Small helpers shared by the LCR tests: files in the private world and an
// Intel HEX encoder of the tests' own, independent of the one under test.
#pragma once

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/private_world.h"

namespace nb::lcr::test {

inline void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

inline bool Exists(const std::string& path) { return std::ifstream(path).good(); }

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One Intel HEX record line with CR LF.
inline std::string HexRecord(int type, unsigned address, const std::vector<unsigned char>& data) {
  std::vector<unsigned char> bytes = {static_cast<unsigned char>(data.size()),
                                      static_cast<unsigned char>(address >> 8),
                                      static_cast<unsigned char>(address & 0xFF),
                                      static_cast<unsigned char>(type)};
  bytes.insert(bytes.end(), data.begin(), data.end());
  int sum = 0;
  for (unsigned char b : bytes) sum += b;
  bytes.push_back(static_cast<unsigned char>((256 - sum % 256) % 256));
  std::string line = ":";
  char hex[3];
  for (unsigned char b : bytes) {
    std::snprintf(hex, sizeof hex, "%02X", b);
    line += hex;
  }
  return line + "\r\n";
}

// The table file the compiler should write for `table` (all of it below 64 KiB
// from the base, as every LCR table is).
inline std::string ExpectedTableFile(const std::string& name, const std::string& version,
                                     const std::vector<unsigned char>& table, unsigned base) {
  std::string text = " ;" + name + "\r\n ;" + version + "\r\n";
  text += HexRecord(2, 0, {static_cast<unsigned char>(base >> 12), 0});
  for (size_t off = 0; off < table.size(); off += 255) {
    size_t n = std::min<size_t>(255, table.size() - off);
    text += HexRecord(0, (base + off) & 0xFFFF,
                      std::vector<unsigned char>(table.begin() + off, table.begin() + off + n));
  }
  return text + ":00000001FF\r\n;block2\r\n";
}

}  // namespace nb::lcr::test
