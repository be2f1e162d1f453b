// Bytes as hex text and back, for tools and tests: "7e ff 09" style.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nb {

// Lower-case hex bytes separated by single spaces ("7e ff 09"); empty for
// no bytes.
std::string HexBytes(const uint8_t* bytes, size_t size);
inline std::string HexBytes(const std::vector<uint8_t>& bytes) {
  return HexBytes(bytes.data(), bytes.size());
}

// Parses hex digits in either case; white space anywhere is skipped, so
// "ff09", "ff 09" and "F F09" all give FF 09. Returns false and sets *error
// (one line, naming the fault) for any other character or an odd number of
// digits; *out is then unspecified.
bool ParseHex(std::string_view text, std::vector<uint8_t>* out, std::string* error);

}  // namespace nb
