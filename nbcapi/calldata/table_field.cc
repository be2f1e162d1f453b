/*
 * Converts between program values and the bytes of one column in the current record. A field must
 * be bound first; unbound, it reads as empty text or 0 and ignores writes. Scrambling works on
 * CP850 bytes, so it comes after the conversion when writing and before it when reading.
 */
#include "nbcapi/calldata/table_field.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "nbcapi/common/text_codec.h"

namespace nb {

namespace {

// The scrambling constants: the step per position and the fixed offset, taken
// modulo the 223 byte values from 33 to 255.
constexpr int kScrambleRange = 223;
constexpr int kScrambleFirst = 33;
constexpr int kScrambleStep = 37;
constexpr int kScrambleOffset = 101;

// Gives 101, 138, 175, 212, then 26 for positions 0 to 4. Reducing i first keeps the product small
// without changing the result.
int Shift(size_t i) {
  return static_cast<int>((kScrambleOffset + (i % kScrambleRange) * kScrambleStep) %
                          kScrambleRange);
}

}  // namespace

// "AB" is reversed to "BA"; B (66) moves by 101 to 167 and A (65) by 138 to 203.
std::string ScrambleText(std::string_view oem) {
  std::string s(oem.rbegin(), oem.rend());
  for (size_t i = 0; i < s.size(); ++i) {
    int b = static_cast<unsigned char>(s[i]);
    if (b < kScrambleFirst) continue;
    s[i] = static_cast<char>(kScrambleFirst + (b - kScrambleFirst + Shift(i)) % kScrambleRange);
  }
  return s;
}

std::string UnscrambleText(std::string_view stored) {
  std::string s(stored);
  for (size_t i = 0; i < s.size(); ++i) {
    int b = static_cast<unsigned char>(s[i]);
    if (b < kScrambleFirst) continue;
    int v = (b - kScrambleFirst - Shift(i)) % kScrambleRange;
    // The remainder keeps the sign in C++: byte 40 at position 1 gives 7 - 138 = -131, corrected
    // to 92, hence byte 125.
    if (v < 0) v += kScrambleRange;
    s[i] = static_cast<char>(kScrambleFirst + v);
  }
  std::reverse(s.begin(), s.end());
  return s;
}

bool CTableField::Bind(dbase::Table* table) {
  field_ = table ? table->GetField(name_) : nullptr;
  return field_ != nullptr;
}

std::string CTableField::GetText() const {
  if (!field_) return std::string();
  std::string_view raw(reinterpret_cast<const char*>(field_->Ptr()), field_->Width());
  // The padding has to go before unscrambling, since the reversal would move it to the front.
  size_t end = raw.find_last_not_of(' ');
  raw = end == std::string_view::npos ? std::string_view() : raw.substr(0, end + 1);
  return OemToUtf8(scrambled_ ? UnscrambleText(raw) : std::string(raw));
}

void CTableField::SetText(std::string_view utf8) {
  if (!field_) return;
  std::string oem = FromUtf8Cut(utf8, CodePage::kOem, field_->Width());
  if (scrambled_) oem = ScrambleText(oem);
  uint8_t* p = field_->Ptr();
  std::memset(p, ' ', field_->Width());
  std::memcpy(p, oem.data(), oem.size());
}

void CTableField::SetNumber(int32_t value) {
  if (!field_) return;
  size_t width = field_->Width();
  // The largest magnitude that fits, keeping a place for the sign.
  long long limit = 1;
  for (size_t i = 0; i < std::min<size_t>(width, 18); ++i) limit *= 10;
  long long v = value;
  if (v >= limit) v = limit - 1;
  // The sign takes one place: in six places -100000 becomes -99999, and in a single place any
  // negative number becomes 0.
  if (v < 0 && -v >= limit / 10) v = width > 1 ? -(limit / 10 - 1) : 0;
  std::string text = std::to_string(v);
  uint8_t* p = field_->Ptr();
  std::memset(p, ' ', width);
  std::memcpy(p + width - text.size(), text.data(), text.size());
}

int32_t CTableField::GetInt() const { return field_ ? field_->Int() : 0; }

}  // namespace nb
