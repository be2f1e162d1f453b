// The device's configuration records: their bytes on the wire and the values
// the library sees. Pure functions, no I/O; the port object sends Encode()'s
// bytes as a set command's data and Decode()s a response's data after its
// result byte.
//
// Byte layouts (extension n = 0..3; per-extension arrays always have four
// elements on the wire; multi-byte numbers little-endian, unaligned):
//
//   MSN assignment (240)   cell of extension e, slot s (0..2) at 60*e + 20*s,
//                          a 20-byte number each (same layout as the settings
//                          store's MsnTable)
//   switches (4)           byte n for extension n, 0 or 1 (external line
//                          directly / call-waiting tone / broadcast ringing)
//   speed dial (800)       entry i (0..39) at 20*i, a 20-byte number
//   internal diversion (84) at 21*n: type byte, 20-byte target number
//   CLIP/CLIR (16)         0-3 CLIP, 4-7 CLIR, 8-11 COLP (each 0 when on, so
//                          value = NOT byte both ways), 12-15 COLR (as it is)
//   misc (60)              0-3 CallWaitingToneType, 4-7 RingSignalType,
//                          8-11 FlashType, 12-15 MiscSwitch1 (wire = NOT
//                          value), 16-19 MiscSwitch2, 20-39 first text,
//                          40-59 second text
//   ring lock (40)         0-3 switch (0 off, else on); at 4 + 4*n start hour,
//                          start minute, end hour, end minute; 20-39 zero when
//                          sent, not read
//   charge score (226, after the result byte; read only)
//                          12 + 4*n u32 total of extension n; 29 current month
//                          (1..12); 30 + 4*(12*n + j) u32 month slot j of
//                          extension n; 0-11, 28 and 222-225 not read
//   external diversion (44 sent, 48 reported)
//                          0 kind (0, 1, 2), 1 zero, 2-22 MSN served, 23-43
//                          target number (each at most 20 characters,
//                          zero-terminated; an empty MSN means every MSN, an
//                          empty target clears the diversion of that kind)
//
// Texts are ANSI (Windows-1252) on the wire, UTF-8 here: zero-terminated when
// shorter than their field, unterminated when they fill it; a text too long
// for its field is cut on a character boundary.
//
// Decode(data, size) never reads beyond `size`: a short response leaves the
// missing bytes zero, extra bytes are ignored.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace nb {

namespace rec {
inline constexpr size_t kExtensions = 4;

inline constexpr size_t kMsnRecordSize = 240;
inline constexpr size_t kMsnSlots = 3;
inline constexpr size_t kMsnCellSize = 20;
inline constexpr size_t kMsnExtensionStride = kMsnSlots * kMsnCellSize;  // 60

inline constexpr size_t kSwitchRecordSize = 4;

inline constexpr size_t kHotDialRecordSize = 800;
inline constexpr size_t kHotDialEntries = 40;
inline constexpr size_t kHotDialEntrySize = 20;

inline constexpr size_t kDivertRecordSize = 84;
inline constexpr size_t kDivertEntryStride = 21;
inline constexpr size_t kDivertNumberSize = 20;

inline constexpr size_t kClipClirRecordSize = 16;
inline constexpr size_t kClipOffset = 0;
inline constexpr size_t kClirOffset = 4;
inline constexpr size_t kColpOffset = 8;
inline constexpr size_t kColrOffset = 12;

inline constexpr size_t kMiscRecordSize = 60;
inline constexpr size_t kMiscCallWaitingToneTypeOffset = 0;
inline constexpr size_t kMiscRingSignalTypeOffset = 4;
inline constexpr size_t kMiscFlashTypeOffset = 8;
inline constexpr size_t kMiscSwitch1Offset = 12;
inline constexpr size_t kMiscSwitch2Offset = 16;
inline constexpr size_t kMiscText1Offset = 20;
inline constexpr size_t kMiscText2Offset = 40;
inline constexpr size_t kMiscTextSize = 20;

inline constexpr size_t kRingLockRecordSize = 40;
inline constexpr size_t kRingLockTimesOffset = 4;

inline constexpr size_t kChargeScoreRecordSize = 226;  // after the result byte
inline constexpr size_t kChargeScoreTotalsOffset = 12;
inline constexpr size_t kChargeScoreMonthOffset = 29;
inline constexpr size_t kChargeScoreSlotsOffset = 30;
inline constexpr size_t kChargeScoreMonths = 12;

inline constexpr size_t kExtDiversionRecordSize = 44;  // as sent
inline constexpr size_t kExtDiversionReportSize = 48;  // as reported
inline constexpr size_t kExtDiversionMsnOffset = 2;
inline constexpr size_t kExtDiversionTargetOffset = 23;
inline constexpr size_t kExtDiversionFieldSize = 21;
inline constexpr size_t kExtDiversionMaxText = 20;
}  // namespace rec

// The text in a wire field: the ANSI bytes up to the first zero, at most
// `size` of them (a full field has no terminator), as UTF-8.
std::string ReadFieldText(const uint8_t* field, size_t size);

// Writes `utf8` as ANSI into a field of `size` bytes: at most `max_chars`
// characters (at most `size`), cut on a character boundary, the rest of the
// field zero. With max_chars == size a full-length text is unterminated.
void WriteFieldText(uint8_t* field, size_t size, std::string_view utf8, size_t max_chars);

// MSN assignment (reqGetMSN / indSetMSN). Kept as the raw table, so that it
// can be copied to and from the settings store's MsnTable unchanged.
struct MsnAssignmentRecord {
  std::array<uint8_t, rec::kMsnRecordSize> MsnTable{};

  // The number in a cell (up to its zero, at most 20 characters). Extension
  // 0..3, slot 0..2; anything else gives "".
  std::string Cell(int extension, int slot) const;
  // Sets a cell to at most 20 bytes of `number` (an empty number clears it).
  // Returns false, changing nothing, for an extension or slot out of range.
  bool SetCell(int extension, int slot, std::string_view number);

  std::array<uint8_t, rec::kMsnRecordSize> Encode() const { return MsnTable; }
  static MsnAssignmentRecord Decode(const uint8_t* data, size_t size);
};

// One of the three per-extension switch records (reqGetPreferedDialtone,
// reqGetCallWaitingTone, reqGetRingCircuit and their set commands).
struct ExtensionSwitchRecord {
  std::array<uint32_t, rec::kExtensions> values{};

  // Byte n is the low byte of values[n] for n < count, 0 for the others (a
  // configurator with two extensions sends the last two as 0).
  std::array<uint8_t, rec::kSwitchRecordSize> Encode(size_t count = rec::kExtensions) const;
  // One byte per value.
  static ExtensionSwitchRecord Decode(const uint8_t* data, size_t size);
};

// Speed dial (reqGetHotDialList / indSetHotDialList): 40 numbers; their
// names are not in the device.
struct HotDialListRecord {
  std::array<std::string, rec::kHotDialEntries> numbers;

  std::array<uint8_t, rec::kHotDialRecordSize> Encode() const;
  static HotDialListRecord Decode(const uint8_t* data, size_t size);
};

// Internal diversion (reqGetDivertData / indSetDivertData). The type is passed
// through unchanged between the Java program and the device.
struct DivertDataRecord {
  std::array<uint32_t, rec::kExtensions> DivertType{};
  std::array<std::string, rec::kExtensions> DivertNumber;

  // Entries 0..count-1 from the fields (the type's low byte, the number cut
  // to 20 bytes); entries count..3 all zero.
  std::array<uint8_t, rec::kDivertRecordSize> Encode(size_t count = rec::kExtensions) const;
  static DivertDataRecord Decode(const uint8_t* data, size_t size);
};

// CLIP/CLIR (reqGetCLIPCLIR / indSetCLIPCLIR), as the library sees it: 1 on,
// 0 off. On the wire the first three groups are inverted (0 = on): a byte b
// reads as 1 when b is 0, else 0; a value v is sent as 1 when v is 0, else 0.
// COLR passes as it is (its low byte).
struct ClipClirRecord {
  std::array<uint32_t, rec::kExtensions> CLIP{};
  std::array<uint32_t, rec::kExtensions> CLIR{};
  std::array<uint32_t, rec::kExtensions> COLP{};
  std::array<uint32_t, rec::kExtensions> COLR{};

  std::array<uint8_t, rec::kClipClirRecordSize> Encode() const;
  static ClipClirRecord Decode(const uint8_t* data, size_t size);
};

// Misc settings (reqGetMisc / indSetMisc). A default record is the port
// object's copy before the first read: types 0, both switches' wire bytes 1
// (so MiscSwitch1 reads 0 and MiscSwitch2 1), both texts all 0xFF. The texts
// are kept as raw bytes so that texts read from the device go back unchanged.
struct MiscRecord {
  std::array<uint32_t, rec::kExtensions> CallWaitingToneType{};
  std::array<uint32_t, rec::kExtensions> RingSignalType{};
  std::array<uint32_t, rec::kExtensions> FlashType{};
  std::array<uint32_t, rec::kExtensions> MiscSwitch1{0, 0, 0, 0};  // wire byte = NOT value
  std::array<uint32_t, rec::kExtensions> MiscSwitch2{1, 1, 1, 1};
  std::array<uint8_t, rec::kMiscTextSize> text1;
  std::array<uint8_t, rec::kMiscTextSize> text2;

  MiscRecord() {
    text1.fill(0xFF);
    text2.fill(0xFF);
  }

  // The texts as UTF-8 (at most 20 characters), and set from UTF-8.
  std::string Text1() const { return ReadFieldText(text1.data(), text1.size()); }
  std::string Text2() const { return ReadFieldText(text2.data(), text2.size()); }
  void SetText1(std::string_view utf8) { WriteFieldText(text1.data(), 20, utf8, 20); }
  void SetText2(std::string_view utf8) { WriteFieldText(text2.data(), 20, utf8, 20); }

  // Per-extension values go out as their low bytes, MiscSwitch1 inverted.
  std::array<uint8_t, rec::kMiscRecordSize> Encode() const;
  // Replaces everything, texts included (at most 60 bytes are read).
  static MiscRecord Decode(const uint8_t* data, size_t size);
};

// Ring lock (reqGetRingLock / indSetRingLock). Values are kept as the device
// sends them (an hour of 25 stays 25; the Java side clamps for display).
struct RingLockRecord {
  std::array<uint8_t, rec::kExtensions> RingLock{};  // 0 off, non-zero on
  std::array<uint8_t, rec::kExtensions> StartHour{};
  std::array<uint8_t, rec::kExtensions> StartMinute{};
  std::array<uint8_t, rec::kExtensions> EndHour{};
  std::array<uint8_t, rec::kExtensions> EndMinute{};

  // Bytes 20-39 are zero.
  std::array<uint8_t, rec::kRingLockRecordSize> Encode() const;
  static RingLockRecord Decode(const uint8_t* data, size_t size);
};

// Charge score (reqGetChargeScore; read only). Encode gives the 226 bytes
// after the result byte with the bytes not read here zero (for a simulated
// device and for tests).
struct ChargeScoreRecord {
  std::array<uint32_t, rec::kExtensions> Total{};
  uint8_t CurrentMonth = 0;  // 1..12 as the device sends it
  std::array<std::array<uint32_t, rec::kChargeScoreMonths>, rec::kExtensions> Month{};

  std::array<uint8_t, rec::kChargeScoreRecordSize> Encode() const;
  static ChargeScoreRecord Decode(const uint8_t* data, size_t size);
};

// External diversion (indSetExternalDiversion, and the first 44 bytes of an
// indExternalDiversion report).
struct ExternalDiversionRecord {
  uint8_t kind = 0;        // 0, 1 or 2: the three diversion conditions
  std::string msn_served;  // empty: every MSN
  std::string target;      // empty: clears the diversion of this kind

  // 44 bytes; byte 1 is 0; both texts at most 20 characters, terminated.
  std::array<uint8_t, rec::kExtDiversionRecordSize> Encode() const;
  static ExternalDiversionRecord Decode(const uint8_t* data, size_t size);
};

}  // namespace nb
