// The table file: the binary LCR table as Intel HEX text with two header
// lines (see lcr_format.h), and the decoding of both for inspection.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nbcapi/lcr/lcr_format.h"

namespace nb::lcr {

// The base address a table for `output_name` is loaded at.
uint32_t BaseAddressFor(std::string_view output_name);

// The whole file text: " ;" name, " ;" version, an extended segment address
// record before the first data record and whenever the upper 16 bits of the
// address change, data records of 255 bytes (the last shorter, none crossing
// a 64 KiB boundary), the end record, ";block2"; every line ends in CR LF.
std::string EncodeLcrTableFile(std::string_view output_name, std::string_view version,
                               const uint8_t* table, size_t size, uint32_t base);

struct LcrTableFile {
  std::string name;     // header line 1 after its ';'
  std::string version;  // header line 2 after its ';'
  uint32_t base = 0;    // address of the first data byte
  std::vector<uint8_t> table;
};

// Parses a table file. False with `*error` set when a header line is
// missing, a record is not hexadecimal, its length or checksum is wrong, the
// data is not contiguous, or the end record or ";block2" is missing.
bool DecodeLcrTableFile(std::string_view text, LcrTableFile* out, std::string* error);

// The binary table taken apart.
struct LcrTableContents {
  uint32_t format = 0;
  std::array<std::string, kProviderCount> predials;  // empty: slot unused
  std::array<uint8_t, kAreaCount> flags{};
  std::array<uint8_t, kAreaCount> masks{};
  std::array<std::array<uint8_t, kTimeSlots>, kAreaCount> times{};
  int node_count = 0;
  std::vector<std::pair<std::string, int>> numbers;  // prefix -> area, depth first
};

// Decodes a binary table. False with `*error` set when it is shorter than the
// fixed part, its tree part is not whole nodes, a predial is not digits with
// a terminating 0, or a child link does not point to a later node that has no
// other parent.
bool DecodeLcrTable(const std::vector<uint8_t>& table, LcrTableContents* out, std::string* error);

}  // namespace nb::lcr
