/*
 * Writes a binary LCR table as Intel HEX text, reads such text back into bytes, and takes the
 * bytes apart into predials, area flags, time slots and number prefixes. The two decoders are
 * meant to run in sequence: the table bytes from DecodeLcrTableFile are the input of
 * DecodeLcrTable. Both clear their result first and stop at the first error, so after a false
 * return the result may be partly filled. No state is kept between calls.
 */
#include "nbcapi/lcr/lcr_table_file.h"

#include <algorithm>

#include "nbcapi/common/little_endian.h"
#include "nbcapi/lcr/lcr_reporter.h"

namespace nb::lcr {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Emits length, address (high byte first), type, data and checksum. The length has one byte, so
// callers must pass at most 255. The end record has the bytes 00 00 00 01 and so becomes
// ":00000001FF".
void AppendRecord(std::string* out, uint8_t type, uint16_t address, const uint8_t* data,
                  size_t length) {
  uint8_t head[4] = {static_cast<uint8_t>(length), static_cast<uint8_t>(address >> 8),
                     static_cast<uint8_t>(address), type};
  unsigned sum = 0;
  out->push_back(':');
  auto put = [&](uint8_t b) {
    out->push_back(kHexDigits[b >> 4]);
    out->push_back(kHexDigits[b & 15]);
    sum += b;
  };
  for (uint8_t b : head) put(b);
  for (size_t i = 0; i < length; ++i) put(data[i]);
  // The argument is computed before put adds to the sum. It brings the total of all bytes to 0
  // modulo 256; a sum of 0 gives 0x100, which the cast makes 0.
  put(static_cast<uint8_t>(0x100 - (sum & 0xFF)));
  out->append(kLineEnd);
}

// Lower case is accepted on reading, although AppendRecord writes upper case only.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

// The comparison is exact, including case; any other name gets kBaseOther.
uint32_t BaseAddressFor(std::string_view output_name) {
  return output_name == "Orbis-V" ? kBaseOrbisV : kBaseOther;
}

std::string EncodeLcrTableFile(std::string_view output_name, std::string_view version,
                               const uint8_t* table, size_t size, uint32_t base) {
  std::string out;
  out.reserve(64 + size * 2 + (size / kHexDataRecord + 4) * 16);
  out.append(" ;").append(output_name).append(kLineEnd);
  out.append(" ;").append(version).append(kLineEnd);
  uint32_t upper = 0;
  bool have_segment = false;
  size_t offset = 0;
  while (offset < size) {
    uint32_t address = base + static_cast<uint32_t>(offset);
    // have_segment forces a segment record before the first data even when the upper half is 0 and
    // so equals the initial value.
    if (!have_segment || (address >> 16) != upper) {
      upper = address >> 16;
      have_segment = true;
      // A segment counts in units of 16 bytes, so upper 2 becomes 0x2000, and 0x2000 * 16 is
      // 0x20000. The 16-bit field can express upper values up to 15.
      uint16_t segment = static_cast<uint16_t>(upper << 12);
      uint8_t seg[2] = {static_cast<uint8_t>(segment >> 8), static_cast<uint8_t>(segment)};
      AppendRecord(&out, 0x02, 0, seg, 2);
    }
    // The third limit ends a record at the 64 KiB boundary: at address 0xFFF0 at most 16 bytes are
    // taken, and the next round then writes a new segment record.
    size_t length = std::min({kHexDataRecord, size - offset,
                              static_cast<size_t>(0x10000 - (address & 0xFFFF))});
    AppendRecord(&out, 0x00, static_cast<uint16_t>(address), table + offset, length);
    offset += length;
  }
  AppendRecord(&out, 0x01, 0, nullptr, 0);
  out.append(kBlockMarker).append(kLineEnd);
  return out;
}

bool DecodeLcrTableFile(std::string_view text, LcrTableFile* out, std::string* error) {
  *out = LcrTableFile{};
  std::vector<std::string_view> lines;
  // A last line without a line end still counts, and a final line end adds no empty line.
  for (size_t pos = 0; pos < text.size();) {
    size_t nl = text.find('\n', pos);
    size_t end = nl == std::string_view::npos ? text.size() : nl;
    std::string_view line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    pos = nl == std::string_view::npos ? text.size() : nl + 1;
  }
  if (lines.size() < 2 || lines[0].find(';') == std::string_view::npos ||
      lines[1].find(';') == std::string_view::npos) {
    *error = "header lines missing";
    return false;
  }
  out->name = std::string(lines[0].substr(lines[0].find(';') + 1));
  out->version = std::string(lines[1].substr(lines[1].find(';') + 1));
  uint32_t segment_base = 0;
  bool have_data = false, have_end = false, have_marker = false;
  for (size_t i = 2; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    std::string where = "line " + std::to_string(i + 1);
    if (line.empty()) continue;
    // Once the end record is read, only the marker and empty lines may follow.
    if (have_end) {
      if (line == kBlockMarker) {
        have_marker = true;
        continue;
      }
      *error = where + ": text after the end record";
      return false;
    }
    // The shortest record is the colon plus five bytes in hexadecimal, 11 characters; the digits
    // must come in pairs.
    if (line[0] != ':' || line.size() < 11 || (line.size() - 1) % 2 != 0) {
      *error = where + ": not a record";
      return false;
    }
    std::vector<uint8_t> bytes;
    for (size_t k = 1; k + 1 < line.size(); k += 2) {
      int hi = HexValue(line[k]), lo = HexValue(line[k + 1]);
      if (hi < 0 || lo < 0) {
        *error = where + ": not hexadecimal";
        return false;
      }
      bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    // The five extra bytes are two of address, the type, the length and the checksum. This check
    // also keeps data + length inside the buffer below.
    if (bytes.size() != size_t{bytes[0]} + 5) {
      *error = where + ": record length wrong";
      return false;
    }
    unsigned sum = 0;
    for (uint8_t b : bytes) sum += b;
    // The checksum is part of the sum, so an intact record gives 0 in the low byte: 0x01 + 0xFF =
    // 0x100.
    if ((sum & 0xFF) != 0) {
      *error = where + ": checksum wrong";
      return false;
    }
    uint8_t type = bytes[3];
    uint16_t address = static_cast<uint16_t>(bytes[1] << 8 | bytes[2]);
    const uint8_t* data = bytes.data() + 4;
    size_t length = bytes[0];
    if (type == 0x02 && length == 2) {
      segment_base = static_cast<uint32_t>(data[0] << 8 | data[1]) << 4;
    } else if (type == 0x00) {
      // The first data record fixes the base; each later one must start exactly where the table so
      // far ends, since the table holds no gaps.
      uint32_t absolute = segment_base + address;
      if (!have_data) {
        out->base = absolute;
        have_data = true;
      } else if (absolute != out->base + out->table.size()) {
        *error = where + ": data not contiguous";
        return false;
      }
      out->table.insert(out->table.end(), data, data + length);
    } else if (type == 0x01 && length == 0) {
      have_end = true;
    } else {
      *error = where + ": unexpected record type";
      return false;
    }
  }
  if (!have_end || !have_marker) {
    *error = have_end ? "\";block2\" missing" : "end record missing";
    return false;
  }
  return true;
}

bool DecodeLcrTable(const std::vector<uint8_t>& table, LcrTableContents* out, std::string* error) {
  *out = LcrTableContents{};
  // The size is compared first because the unsigned subtraction would wrap for a shorter table. A
  // table of just the fixed part passes and has no nodes.
  if (table.size() < kOffTree || (table.size() - kOffTree) % kNodeSize != 0) {
    *error = Format("table size %zu is not %zu + 21 x n", table.size(), kOffTree);
    return false;
  }
  const uint8_t* t = table.data();
  out->format = LoadLe32(t + kOffFormat);
  for (int p = 0; p < kProviderCount; ++p) {
    const uint8_t* slot = t + kOffProviders + kProviderSlotSize * static_cast<size_t>(p);
    if (slot[0] == 0) continue;
    // A long predial runs on into the following slot, so two slots may be scanned; the last slot
    // has none after it.
    size_t room = kProviderSlotSize * (p + 1 < kProviderCount ? 2 : 1);
    size_t n = 0;
    while (n < room && slot[n] >= '0' && slot[n] <= '9') ++n;
    // Testing n against room first keeps slot[n] from being read beyond the permitted slots.
    if (n >= room || slot[n] != 0 || n > kMaxLongPredial) {
      *error = Format("provider %d: predial is not digits ending in 0", p);
      return false;
    }
    out->predials[static_cast<size_t>(p)].assign(reinterpret_cast<const char*>(slot), n);
    // The next slot holds the rest of this predial, so it is skipped and its own entry stays
    // empty.
    if (n > kMaxShortPredial) ++p;
  }
  std::copy_n(t + kOffFlags, kAreaCount, out->flags.begin());
  std::copy_n(t + kOffMasks, kAreaCount, out->masks.begin());
  for (int a = 0; a < kAreaCount; ++a) {
    std::copy_n(t + kOffTimes + kTimeSlots * static_cast<size_t>(a), kTimeSlots,
                out->times[static_cast<size_t>(a)].begin());
  }
  int n = static_cast<int>((table.size() - kOffTree) / kNodeSize);
  out->node_count = n;
  if (n == 0) return true;
  // A node is one area byte and ten little-endian 16-bit links, 21 bytes; the link for digit 3 is
  // at offset 7.
  auto node = [&](int i) { return t + kOffTree + kNodeSize * static_cast<size_t>(i); };
  std::vector<bool> seen(static_cast<size_t>(n), false);
  // Depth first, digits in ascending order; the stack holds (node, prefix).
  std::vector<std::pair<int, std::string>> stack = {{0, ""}};
  seen[0] = true;
  while (!stack.empty()) {
    // The entry is moved out before the pop, which destroys the stack's element.
    auto [index, prefix] = std::move(stack.back());
    stack.pop_back();
    const uint8_t* p = node(index);
    if (p[0] != kNoArea) out->numbers.emplace_back(prefix, p[0]);
    // Pushed from 9 down to 0, so that the last-in, first-out stack yields the lowest digit first.
    for (int d = 9; d >= 0; --d) {
      int child = LoadLe16(p + 1 + 2 * d);
      if (child == 0) continue;
      // Links must lead to higher indexes, which rules out loops, and seen refuses a second
      // parent, so each node is visited at most once.
      if (child <= index || child >= n || seen[static_cast<size_t>(child)]) {
        *error = Format("tree node %d: child link %d for digit %d is wrong", index, child, d);
        return false;
      }
      seen[static_cast<size_t>(child)] = true;
      stack.emplace_back(child, prefix + static_cast<char>('0' + d));
    }
  }
  return true;
}

}  // namespace nb::lcr
