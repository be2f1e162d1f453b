/*
 * Writes bytes as spaced hex pairs and reads such text back one character at a time, holding the
 * first digit of a pair until its partner arrives.
 */
#include "nbcapi/common/hex_text.h"

#include <cstdio>

namespace nb {
namespace {

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::string HexBytes(const uint8_t* bytes, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 3);
  for (size_t i = 0; i < size; ++i) {
    if (i > 0) out += ' ';
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 0x0F];
  }
  return out;
}

bool ParseHex(std::string_view text, std::vector<uint8_t>* out, std::string* error) {
  out->clear();
  int high = -1;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (IsSpace(c)) continue;
    int v = DigitValue(c);
    if (v < 0) {
      // The unsigned copy keeps bytes from 0x80 up out of the printable branch and prints them as
      // two hex digits. Positions in messages count from 1.
      unsigned char u = static_cast<unsigned char>(c);
      char buf[64];
      if (u >= 0x20 && u < 0x7F) {
        std::snprintf(buf, sizeof buf, "not a hex digit: '%c' at position %zu", c, i + 1);
      } else {
        std::snprintf(buf, sizeof buf, "not a hex digit: byte 0x%02x at position %zu", u, i + 1);
      }
      *error = buf;
      return false;
    }
    // high is -1 while no digit is waiting, so blanks may split a pair: "F F09" holds 15, joins it
    // with the next 15 to 0xFF, then makes 0x09.
    if (high < 0) {
      high = v;
    } else {
      out->push_back(static_cast<uint8_t>(high << 4 | v));
      high = -1;
    }
  }
  if (high >= 0) {
    *error = "odd number of hex digits";
    return false;
  }
  return true;
}

}  // namespace nb
