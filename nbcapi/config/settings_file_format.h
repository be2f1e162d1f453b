// Layout of the settings file (<model name>.nbd): a flat sequence of elements,
// no padding, no checksum, numbers little-endian.
//
//   u8, u32, i32      1 / 4 / 4 bytes
//   f32, f64          IEEE 754 single / double precision
//   text              length prefix, then the characters (Windows-1252, no
//                     terminator). Prefix: one byte < 0xFF holding the length;
//                     else FF + u16 length (< 0xFFFE); else FF FF FF + u32.
//   text list         u32 count (signed: 0 or less = none), then the texts
//   block[n]          n bytes as held in memory
//
//   u32 SettingsFormatVersion (8 when written); then, "v" being that version:
//   General      u32 StdProvider, u32 ActiveSlot, block[16] WindowRect (4 x i32),
//                u32 Flags, text Company, 4 x (text IntSurname, text IntGvName),
//                5 x text LastDialNum, text Name, text Serial, text StdDialling,
//                v > 7: 3 further texts, text IntlPrefix, text CountryCode
//   CtrlGeneral  u32 Port, u32 Answer, 4 x (u32 CallWaitingTone, CLIP, CLIR,
//                COLP, COLR, PreferedDialtones, RingCircuit)
//   Charges      v >= 7 only: f32 ChargeUnit, 5 x f64 Limit
//   Files        texts Configuration, AddressFile, ChargeExportFile, ChargeFile,
//                LcrFile, HotDialFile, IncomingCallFile, ProtocolFile,
//                UpdateFile, HolidayFile; v > 8: Wave1, Wave2, MOH1, MOH2
//                (these texts are paths: the platform's own bytes)
//   MSN          10 x (text MSN[k], v > 4: block[240] MsnTable);
//                v >= 2: 20 further texts (ten pairs)
//   Diversion    4 x (u32 DivertType, text DivertNumber),
//                10 x (u32 ExtDivertType, text ExtDivertNumber, text ExtServedNumber),
//                8 x text MRUDivertNumber
//   CtrlMisc     4 x (u8 CallWaitingToneType, u8 RingSignalType, u8 FlashType,
//                u32 CIPMask, u32 CIPValue, u8 RingAllowed, u32 RingLockTime,
//                u8 MiscSwitch1, u8 MiscSwitch2), text TimeSyncNumber
//   Provider     4 x u32 words, block[226] block 0, v > 3: 9 x block[226]
//                (always written), text lists 2, 3, 1, v > 4: text lists 4, 5,
//                v >= 7: block[256] table (64 x u32)
//   Version      texts Controller, LastUpdate, UpdateType, Version, VersionDate
//   Restrictions 4 x u32 words, 10 x (text zone name, text list, text list)
#pragma once

#include <cstdint>

namespace nb {

inline constexpr uint32_t SettingsFormatVersion = 8;

// Text length prefix.
inline constexpr uint8_t kTextLongPrefix = 0xFF;       // a u16 length follows
inline constexpr uint16_t kTextU16Limit = 0xFFFE;      // u16 lengths stay below
inline constexpr uint16_t kTextU32Marker = 0xFFFF;     // a u32 length follows
inline constexpr uint32_t kTextShortLimit = 0xFF;      // one-byte lengths stay below

// The first version holding each conditional element.
inline constexpr uint32_t kVersionMsnPairs = 2;        // v >= 2
inline constexpr uint32_t kVersionProviderBlocks = 4;  // v > 3
inline constexpr uint32_t kVersionMsnTable = 5;        // v > 4
inline constexpr uint32_t kVersionProviderLists = 5;   // v > 4
inline constexpr uint32_t kVersionCharges = 7;         // v >= 7
inline constexpr uint32_t kVersionProviderTable = 7;   // v >= 7
inline constexpr uint32_t kVersionGeneralTexts = 8;    // v > 7
inline constexpr uint32_t kVersionWavePaths = 9;       // v > 8

}  // namespace nb
