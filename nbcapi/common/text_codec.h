// Conversion between the library's UTF-8 texts and the 8-bit code pages of the
// device and the files.
//
// "ANSI" is Windows-1252, made lossless by mapping its five undefined bytes
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) to U+0081 and so on, as web browsers do: every
// byte string decodes and encodes back unchanged. "OEM" is CP850, the code page
// of the dBASE tables. A character the target page cannot hold becomes '?';
// malformed UTF-8 input counts as one such character per bad byte.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace nb {

enum class CodePage { kAnsi, kOem };

std::string ToUtf8(std::string_view bytes, CodePage page);
std::string FromUtf8(std::string_view utf8, CodePage page);

inline std::string AnsiToUtf8(std::string_view b) { return ToUtf8(b, CodePage::kAnsi); }
inline std::string Utf8ToAnsi(std::string_view s) { return FromUtf8(s, CodePage::kAnsi); }
inline std::string OemToUtf8(std::string_view b) { return ToUtf8(b, CodePage::kOem); }
inline std::string Utf8ToOem(std::string_view s) { return FromUtf8(s, CodePage::kOem); }

// Converts to the code page and cuts the result to at most `max_bytes` bytes.
// One character is one byte there, so a cut never splits a character.
std::string FromUtf8Cut(std::string_view utf8, CodePage page, size_t max_bytes);

// The longest prefix of `utf8` of at most `max_bytes` bytes that ends on a
// character boundary.
std::string_view CutUtf8(std::string_view utf8, size_t max_bytes);

// Appends the UTF-8 form of a code point (U+0000 to U+10FFFF; others as U+FFFD).
void AppendUtf8(std::string* out, char32_t code_point);

// Decodes one code point at `*pos` and advances it; a malformed sequence yields
// U+FFFD and advances by one byte.
char32_t NextUtf8(std::string_view utf8, size_t* pos);

}  // namespace nb
