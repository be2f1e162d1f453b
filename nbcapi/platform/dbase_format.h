// Byte layouts of the two files of a table: the dBASE III+ table (.dbf) that
// any dBASE reader opens, and our production index (.mdx) beside it.
//
// Table file (.dbf), little-endian:
//   header, 32 bytes:
//      0  1  version: 0x03 (dBASE III+, no memo)
//      1  3  date of last update: year - 1900, month, day
//      4  4  record count
//      8  2  header length: 32 + 32 * fields + 1
//     10  2  record length: 1 (deletion flag) + sum of field widths
//     12 16  reserved, 0
//     28  1  0: no production index flagged (other readers ignore our .mdx)
//     29  1  language driver 0x02: code page 850
//     30  2  reserved, 0
//   one field descriptor per column, 32 bytes each:
//      0 11  name, upper case ASCII, NUL-padded (at most 10 characters)
//     11  1  type: 'C' character, 'N' numeric (others are read as raw text)
//     12  4  reserved, 0
//     16  1  width in bytes
//     17  1  decimals
//     18 14  reserved, 0
//   0x0D terminator
//   records, record length bytes each: flag (' ' live, '*' deleted), then
//   the fields in column order, texts left-aligned and blank-padded,
//   numbers right-aligned ASCII
//   0x1A end mark
//
// Index file (.mdx, our own format; one tag), little-endian:
//   header, kIdxHeaderSize bytes:
//      0  8  magic kIdxMagic
//      8  4  format version kIdxVersion
//     12  4  page size kIdxPageSize
//     16  4  table record count the index covers
//     20  4  entry count
//     24  4  sorted count: entries [0, sorted) are in key order, the rest in
//            the order they were appended
//     28  2  key length (the key column's width)
//     30  2  flags: kIdxUnique, kIdxDescending, kIdxDamaged
//     32 12  tag name, NUL-padded
//     44 64  key expression, NUL-padded
//    108 64  filter expression, NUL-padded; empty = no filter
//    172  4  generation: counts the complete rewrites of the file
//    176  4  CRC of the last page (a copy of the one in the page)
//    180  4  record number of the last entry
//    184 ..  key of the last entry (key length bytes), then 0
//    508  4  CRC-32 of bytes 0..507
//   pages from kIdxHeaderSize on, kIdxPageSize bytes each:
//      0  4  entries in this page
//      4  4  CRC-32 of the entries in use
//      8 ..  entries: key (key length bytes), record number (4 bytes); the
//            rest of the page is 0
//   Every page but the last is full.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nb::dbase {

inline constexpr uint8_t kVersionDbase3 = 0x03;
inline constexpr size_t kHeaderSize = 32;
inline constexpr size_t kFieldDescSize = 32;
inline constexpr size_t kFieldNameMax = 10;
inline constexpr uint8_t kHeaderTerminator = 0x0D;
inline constexpr uint8_t kEndMark = 0x1A;
inline constexpr uint8_t kLiveFlag = ' ';
inline constexpr uint8_t kDeletedFlag = '*';
inline constexpr uint8_t kLanguageCp850 = 0x02;

// Header offsets.
inline constexpr size_t kOffVersion = 0;
inline constexpr size_t kOffDate = 1;
inline constexpr size_t kOffRecordCount = 4;
inline constexpr size_t kOffHeaderLength = 8;
inline constexpr size_t kOffRecordLength = 10;
inline constexpr size_t kOffMdxFlag = 28;
inline constexpr size_t kOffLanguage = 29;
// Field descriptor offsets.
inline constexpr size_t kOffFieldType = 11;
inline constexpr size_t kOffFieldWidth = 16;
inline constexpr size_t kOffFieldDecimals = 17;

inline constexpr char kIdxMagic[8] = {'N', 'B', 'I', 'D', 'X', 0x1A, 0x0D, 0x0A};
inline constexpr uint32_t kIdxVersion = 1;
inline constexpr size_t kIdxHeaderSize = 512;
inline constexpr uint32_t kIdxPageSize = 4096;
inline constexpr size_t kIdxPageHead = 8;
inline constexpr size_t kIdxPageOffCrc = 4;
inline constexpr size_t kIdxTagNameSize = 12;
inline constexpr size_t kIdxExprSize = 64;

inline constexpr size_t kIdxOffMagic = 0;
inline constexpr size_t kIdxOffVersion = 8;
inline constexpr size_t kIdxOffPageSize = 12;
inline constexpr size_t kIdxOffRecordCount = 16;
inline constexpr size_t kIdxOffEntryCount = 20;
inline constexpr size_t kIdxOffSortedCount = 24;
inline constexpr size_t kIdxOffKeyLength = 28;
inline constexpr size_t kIdxOffFlags = 30;
inline constexpr size_t kIdxOffTagName = 32;
inline constexpr size_t kIdxOffKeyExpr = 44;
inline constexpr size_t kIdxOffFilter = 108;
inline constexpr size_t kIdxOffGeneration = 172;
inline constexpr size_t kIdxOffLastPageCrc = 176;
inline constexpr size_t kIdxOffLastRecno = 180;
inline constexpr size_t kIdxOffLastKey = 184;
inline constexpr size_t kIdxOffHeaderCrc = 508;

inline constexpr uint16_t kIdxUnique = 0x1;
inline constexpr uint16_t kIdxDescending = 0x2;
inline constexpr uint16_t kIdxDamaged = 0x4;

// Entries that fit in one page for a key of `key_length` bytes.
constexpr size_t IdxEntriesPerPage(size_t key_length) {
  return (kIdxPageSize - kIdxPageHead) / (key_length + 4);
}

// The one filter expression the engine evaluates: live records only.
inline constexpr char kFilterNotDeleted[] = ".NOT. DELETED()";

}  // namespace nb::dbase
