// Layout of one frame between the PC and the telephone system, on either link
// (the COM line or the CAPI manufacturer channel, which carries these bytes
// unchanged).
//
// Payload (what the codec frames), 1 to 1024 bytes:
//
//   offset 0   1 byte        address byte; the PC always sends 0xFF
//   offset 1   1 byte        command code (command_set.h)
//   offset 2   0..1022 bytes data
//
// Frame on the wire:
//
//   0x7E                      opening flag
//   payload bytes             each escaped
//   check sequence, high byte escaped
//   check sequence, low byte  escaped
//   0x7E                      closing flag (may also open the next frame)
//
// Escaping: 0x7E, 0x7D, 0x11 (XON) and 0x13 (XOFF) go out as 0x7D followed by
// the byte with bit 5 inverted (0x7E -> 7D 5E, 0x7D -> 7D 5D, 0x11 -> 7D 31,
// 0x13 -> 7D 33), so flow control on the serial line never meets frame data.
// The receiver inverts bit 5 of whatever byte follows 0x7D (7D 7E is 0x5E, not
// an abort).
//
// Check sequence: the FCS-16 table of PPP (reflected polynomial 0x8408) over
// the payload bytes only, but each byte enters the table index complemented:
//
//   fcs = 0xFFFF
//   for each payload byte b: fcs = (fcs >> 8) ^ T[(fcs ^ b ^ 0xFF) & 0xFF]
//   fcs ^= 0xFFFF
//
// and it is sent high byte first (PPP sends the low byte first). Example: the
// payload FF 09 goes out as 7E FF 09 9D FE 7E.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nb::frame {

inline constexpr uint8_t kFlag = 0x7E;
inline constexpr uint8_t kEscape = 0x7D;
inline constexpr uint8_t kEscapeBit = 0x20;  // XOR applied to an escaped byte
inline constexpr uint8_t kXon = 0x11;
inline constexpr uint8_t kXoff = 0x13;

// The address byte of every payload the PC sends.
inline constexpr uint8_t kPcAddress = 0xFF;

inline constexpr size_t kAddressOffset = 0;
inline constexpr size_t kCommandOffset = 1;
inline constexpr size_t kDataOffset = 2;

inline constexpr size_t kMinPayload = 1;
inline constexpr size_t kMaxPayload = 1024;
inline constexpr size_t kMaxData = kMaxPayload - kDataOffset;  // 1022
inline constexpr size_t kCheckBytes = 2;
// Two flags and payload plus check bytes, every one of them escaped.
inline constexpr size_t kMaxFrame = 2 + 2 * (kMaxPayload + kCheckBytes);  // 2054

inline constexpr uint16_t kFcsInit = 0xFFFF;
inline constexpr uint16_t kFcsPolynomial = 0x8408;  // reflected
inline constexpr uint16_t kFcsFinalXor = 0xFFFF;

// True for the four bytes that are sent escaped.
inline constexpr bool NeedsEscape(uint8_t b) {
  return b == kFlag || b == kEscape || b == kXon || b == kXoff;
}

// Entry i of the check-sequence table: i shifted right eight times, each time
// XOR the polynomial after a shift that dropped a 1.
inline constexpr uint16_t FcsTableEntry(uint32_t i) {
  uint32_t v = i;
  for (int bit = 0; bit < 8; ++bit) v = (v & 1) ? (v >> 1) ^ kFcsPolynomial : v >> 1;
  return static_cast<uint16_t>(v);
}

}  // namespace nb::frame
