/*
 * Converts the device's settings and report records between their byte layout on the wire and
 * plain fields. Each Decode first brings the input to the full record size with Padded, so the
 * fixed offsets read afterwards stay inside the array however short the answer was. Each Encode
 * starts from a zeroed array, so bytes it does not fill go out as zero. Texts pass through
 * ReadFieldText and WriteFieldText, which change between UTF-8 and the device's 8-bit characters.
 * The MSN table is the exception: it stays in wire form and is read and changed cell by cell.
 */
#include "nbcapi/device/device_records.h"

#include <algorithm>
#include <cstring>

#include "nbcapi/common/little_endian.h"
#include "nbcapi/common/text_codec.h"

namespace nb {
namespace {

// The response data as a full record: missing bytes zero, extra ignored.
template <size_t N>
std::array<uint8_t, N> Padded(const uint8_t* data, size_t size) {
  // The braces zero the array, which is what gives missing bytes their value. With N = 16 and 10
  // bytes of input, bytes 10 to 15 stay 0.
  std::array<uint8_t, N> out{};
  // Null is tested separately because memcpy must not get a null pointer even for zero bytes. The
  // first input byte becomes byte 0 of the record, so a caller must already have stepped over
  // anything in front of it.
  if (data != nullptr) std::memcpy(out.data(), data, std::min(size, N));
  return out;
}

// Turns a flag around for fields where the wire means the opposite of the record. Any non-zero
// value counts as set, so 5 becomes 0 and, turned back, 1: a round trip keeps the meaning but not
// the number.
uint8_t Not(uint32_t v) { return v == 0 ? 1 : 0; }

}  // namespace

// The text ends at the first zero or at the end of the field, so a number that fills its field
// without a terminator is read whole and nothing behind the field is touched.
std::string ReadFieldText(const uint8_t* field, size_t size) {
  size_t n = 0;
  while (n < size && field[n] != 0) ++n;
  return AnsiToUtf8(std::string_view(reinterpret_cast<const char*>(field), n));
}

// The choice of max_chars decides whether a terminator is certain. With a field of 21 and a
// maximum of 20 at least one zero remains; with both at 20 a full text has none, and the reader
// must rely on the field size.
void WriteFieldText(uint8_t* field, size_t size, std::string_view utf8, size_t max_chars) {
  // The limit is applied here because the memcpy below copies the whole converted text without a
  // check of its own.
  std::string ansi = FromUtf8Cut(utf8, CodePage::kAnsi, std::min(max_chars, size));
  // Clearing first removes the rest of a longer old text. Without it, writing "12" over "98765" in
  // a table that is edited in place would read back as "12765".
  std::memset(field, 0, size);
  std::memcpy(field, ansi.data(), ansi.size());
}

// MSN assignment.

std::string MsnAssignmentRecord::Cell(int extension, int slot) const {
  // The limits are cast to int so that the comparison stays signed. An index out of range gives
  // the same empty text as an empty cell, so the caller cannot tell them apart.
  if (extension < 0 || extension >= static_cast<int>(rec::kExtensions) || slot < 0 ||
      slot >= static_cast<int>(rec::kMsnSlots)) {
    return "";
  }
  // Cells are grouped by extension. With a stride of 60 and cells of 20 bytes, extension 2, slot 1
  // starts at 2 * 60 + 1 * 20 = 140.
  return ReadFieldText(&MsnTable[extension * rec::kMsnExtensionStride + slot * rec::kMsnCellSize],
                       rec::kMsnCellSize);
}

// An index out of range changes nothing and returns false, unlike MsnRecord::SetCell of the
// settings, which sends slots above 2 to slot 0.
bool MsnAssignmentRecord::SetCell(int extension, int slot, std::string_view number) {
  if (extension < 0 || extension >= static_cast<int>(rec::kExtensions) || slot < 0 ||
      slot >= static_cast<int>(rec::kMsnSlots)) {
    return false;
  }
  // The maximum equals the cell size, so a number may fill the cell and leave no terminator; Cell
  // still reads it correctly.
  WriteFieldText(&MsnTable[extension * rec::kMsnExtensionStride + slot * rec::kMsnCellSize],
                 rec::kMsnCellSize, number, rec::kMsnCellSize);
  return true;
}

// The bytes are kept as received, including any behind a cell's terminator, until SetCell rewrites
// that cell.
MsnAssignmentRecord MsnAssignmentRecord::Decode(const uint8_t* data, size_t size) {
  MsnAssignmentRecord r;
  r.MsnTable = Padded<rec::kMsnRecordSize>(data, size);
  return r;
}

// Switches.

std::array<uint8_t, rec::kSwitchRecordSize> ExtensionSwitchRecord::Encode(size_t count) const {
  std::array<uint8_t, rec::kSwitchRecordSize> out{};
  // The record keeps its full length whatever the count. With a count of 2, the last two
  // extensions go out as 0, and a count above the number of extensions is cut to it.
  for (size_t n = 0; n < std::min(count, rec::kExtensions); ++n) {
    out[n] = static_cast<uint8_t>(values[n]);
  }
  return out;
}

ExtensionSwitchRecord ExtensionSwitchRecord::Decode(const uint8_t* data, size_t size) {
  auto b = Padded<rec::kSwitchRecordSize>(data, size);
  ExtensionSwitchRecord r;
  for (size_t n = 0; n < rec::kExtensions; ++n) r.values[n] = b[n];
  return r;
}

// Speed dial.

std::array<uint8_t, rec::kHotDialRecordSize> HotDialListRecord::Encode() const {
  std::array<uint8_t, rec::kHotDialRecordSize> out{};
  for (size_t i = 0; i < rec::kHotDialEntries; ++i) {
    // An entry is identified by its position alone, so empty numbers are written as zeros and not
    // skipped; closing the gap would renumber the entries behind it.
    WriteFieldText(&out[i * rec::kHotDialEntrySize], rec::kHotDialEntrySize, numbers[i],
                   rec::kHotDialEntrySize);
  }
  return out;
}

HotDialListRecord HotDialListRecord::Decode(const uint8_t* data, size_t size) {
  auto b = Padded<rec::kHotDialRecordSize>(data, size);
  HotDialListRecord r;
  for (size_t i = 0; i < rec::kHotDialEntries; ++i) {
    r.numbers[i] = ReadFieldText(&b[i * rec::kHotDialEntrySize], rec::kHotDialEntrySize);
  }
  return r;
}

// Internal diversion.

std::array<uint8_t, rec::kDivertRecordSize> DivertDataRecord::Encode(size_t count) const {
  std::array<uint8_t, rec::kDivertRecordSize> out{};
  // Extensions from count on are sent as type 0 with an empty number, not with the 255 that
  // DiversionRecord has as its default.
  for (size_t n = 0; n < std::min(count, rec::kExtensions); ++n) {
    // Each entry is a type byte with the number right behind it. With a stride of 21, extension 2
    // has its type at byte 42 and its number from byte 43.
    uint8_t* entry = &out[n * rec::kDivertEntryStride];
    entry[0] = static_cast<uint8_t>(DivertType[n]);
    WriteFieldText(entry + 1, rec::kDivertNumberSize, DivertNumber[n], rec::kDivertNumberSize);
  }
  return out;
}

DivertDataRecord DivertDataRecord::Decode(const uint8_t* data, size_t size) {
  auto b = Padded<rec::kDivertRecordSize>(data, size);
  DivertDataRecord r;
  for (size_t n = 0; n < rec::kExtensions; ++n) {
    const uint8_t* entry = &b[n * rec::kDivertEntryStride];
    r.DivertType[n] = entry[0];
    r.DivertNumber[n] = ReadFieldText(entry + 1, rec::kDivertNumberSize);
  }
  return r;
}

// CLIP/CLIR.

std::array<uint8_t, rec::kClipClirRecordSize> ClipClirRecord::Encode() const {
  std::array<uint8_t, rec::kClipClirRecordSize> out{};
  for (size_t n = 0; n < rec::kExtensions; ++n) {
    // CLIP, CLIR and COLP are inverted on the wire, so 1 in the record is sent as 0; COLR goes out
    // as it is. Decode must treat the same three alike.
    out[rec::kClipOffset + n] = Not(CLIP[n]);
    out[rec::kClirOffset + n] = Not(CLIR[n]);
    out[rec::kColpOffset + n] = Not(COLP[n]);
    out[rec::kColrOffset + n] = static_cast<uint8_t>(COLR[n]);
  }
  return out;
}

ClipClirRecord ClipClirRecord::Decode(const uint8_t* data, size_t size) {
  auto b = Padded<rec::kClipClirRecordSize>(data, size);
  ClipClirRecord r;
  for (size_t n = 0; n < rec::kExtensions; ++n) {
    // Because of the inversion, bytes missing from a short answer read as 1 for these three fields
    // but as 0 for COLR.
    r.CLIP[n] = Not(b[rec::kClipOffset + n]);
    r.CLIR[n] = Not(b[rec::kClirOffset + n]);
    r.COLP[n] = Not(b[rec::kColpOffset + n]);
    r.COLR[n] = b[rec::kColrOffset + n];
  }
  return r;
}

// Misc.

std::array<uint8_t, rec::kMiscRecordSize> MiscRecord::Encode() const {
  std::array<uint8_t, rec::kMiscRecordSize> out{};
  for (size_t n = 0; n < rec::kExtensions; ++n) {
    out[rec::kMiscCallWaitingToneTypeOffset + n] = static_cast<uint8_t>(CallWaitingToneType[n]);
    out[rec::kMiscRingSignalTypeOffset + n] = static_cast<uint8_t>(RingSignalType[n]);
    out[rec::kMiscFlashTypeOffset + n] = static_cast<uint8_t>(FlashType[n]);
    // Only the first switch is inverted, so 0 in the record goes out as 1.
    out[rec::kMiscSwitch1Offset + n] = Not(MiscSwitch1[n]);
    out[rec::kMiscSwitch2Offset + n] = static_cast<uint8_t>(MiscSwitch2[n]);
  }
  // Both texts are copied as raw bytes, without a change of character set, so what Decode took
  // from the device goes back unaltered.
  std::copy(text1.begin(), text1.end(), out.begin() + rec::kMiscText1Offset);
  std::copy(text2.begin(), text2.end(), out.begin() + rec::kMiscText2Offset);
  return out;
}

MiscRecord MiscRecord::Decode(const uint8_t* data, size_t size) {
  auto b = Padded<rec::kMiscRecordSize>(data, size);
  MiscRecord r;
  for (size_t n = 0; n < rec::kExtensions; ++n) {
    r.CallWaitingToneType[n] = b[rec::kMiscCallWaitingToneTypeOffset + n];
    r.RingSignalType[n] = b[rec::kMiscRingSignalTypeOffset + n];
    r.FlashType[n] = b[rec::kMiscFlashTypeOffset + n];
    r.MiscSwitch1[n] = Not(b[rec::kMiscSwitch1Offset + n]);
    r.MiscSwitch2[n] = b[rec::kMiscSwitch2Offset + n];
  }
  std::copy_n(b.begin() + rec::kMiscText1Offset, rec::kMiscTextSize, r.text1.begin());
  std::copy_n(b.begin() + rec::kMiscText2Offset, rec::kMiscTextSize, r.text2.begin());
  return r;
}

// Ring lock.

std::array<uint8_t, rec::kRingLockRecordSize> RingLockRecord::Encode() const {
  std::array<uint8_t, rec::kRingLockRecordSize> out{};
  for (size_t n = 0; n < rec::kExtensions; ++n) {
    out[n] = RingLock[n];
    // The lock flags come first, one byte per extension, followed by groups of four time bytes.
    // The group of extension 2 begins 8 bytes after the start of the times.
    uint8_t* t = &out[rec::kRingLockTimesOffset + 4 * n];
    t[0] = StartHour[n];
    t[1] = StartMinute[n];
    t[2] = EndHour[n];
    t[3] = EndMinute[n];
  }
  return out;
}

RingLockRecord RingLockRecord::Decode(const uint8_t* data, size_t size) {
  auto b = Padded<rec::kRingLockRecordSize>(data, size);
  RingLockRecord r;
  for (size_t n = 0; n < rec::kExtensions; ++n) {
    r.RingLock[n] = b[n];
    const uint8_t* t = &b[rec::kRingLockTimesOffset + 4 * n];
    r.StartHour[n] = t[0];
    r.StartMinute[n] = t[1];
    r.EndHour[n] = t[2];
    r.EndMinute[n] = t[3];
  }
  return r;
}

// Charge score.

std::array<uint8_t, rec::kChargeScoreRecordSize> ChargeScoreRecord::Encode() const {
  std::array<uint8_t, rec::kChargeScoreRecordSize> out{};
  for (size_t n = 0; n < rec::kExtensions; ++n) {
    StoreLe32(&out[rec::kChargeScoreTotalsOffset + 4 * n], Total[n]);
    for (size_t j = 0; j < rec::kChargeScoreMonths; ++j) {
      // The monthly values form one run, ordered by extension and then by month. If an extension
      // has 12 months, extension 1, month 2 is value 12 * 1 + 2 = 14 and lies 56 bytes after the
      // start.
      StoreLe32(&out[rec::kChargeScoreSlotsOffset + 4 * (rec::kChargeScoreMonths * n + j)],
               Month[n][j]);
    }
  }
  out[rec::kChargeScoreMonthOffset] = CurrentMonth;
  return out;
}

ChargeScoreRecord ChargeScoreRecord::Decode(const uint8_t* data, size_t size) {
  auto b = Padded<rec::kChargeScoreRecordSize>(data, size);
  ChargeScoreRecord r;
  for (size_t n = 0; n < rec::kExtensions; ++n) {
    // Values are little-endian, so one cut off by a short answer keeps its low part: if only 0x2C
    // 0x01 arrived, the padding makes it 300.
    r.Total[n] = LoadLe32(&b[rec::kChargeScoreTotalsOffset + 4 * n]);
    for (size_t j = 0; j < rec::kChargeScoreMonths; ++j) {
      r.Month[n][j] =
          LoadLe32(&b[rec::kChargeScoreSlotsOffset + 4 * (rec::kChargeScoreMonths * n + j)]);
    }
  }
  // Taken over without a range check, so test it before using it as an index into Month.
  r.CurrentMonth = b[rec::kChargeScoreMonthOffset];
  return r;
}

// External diversion.

std::array<uint8_t, rec::kExtDiversionRecordSize> ExternalDiversionRecord::Encode() const {
  std::array<uint8_t, rec::kExtDiversionRecordSize> out{};
  out[0] = kind;
  // The second byte is always sent as 0, and Decode does not look at it.
  out[1] = 0;
  WriteFieldText(&out[rec::kExtDiversionMsnOffset], rec::kExtDiversionFieldSize, msn_served,
                 rec::kExtDiversionMaxText);
  WriteFieldText(&out[rec::kExtDiversionTargetOffset], rec::kExtDiversionFieldSize, target,
                 rec::kExtDiversionMaxText);
  return out;
}

ExternalDiversionRecord ExternalDiversionRecord::Decode(const uint8_t* data, size_t size) {
  auto b = Padded<rec::kExtDiversionRecordSize>(data, size);
  ExternalDiversionRecord r;
  r.kind = b[0];
  // Each text is at most 20 characters of its 21-byte field, even when the
  // device leaves out the terminator.
  r.msn_served = ReadFieldText(&b[rec::kExtDiversionMsnOffset], rec::kExtDiversionMaxText);
  r.target = ReadFieldText(&b[rec::kExtDiversionTargetOffset], rec::kExtDiversionMaxText);
  return r;
}

}  // namespace nb
