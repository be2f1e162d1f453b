/*
 * Holds the default values of the settings records and the rules for changing their tables.
 * Numbers in the MSN table live in fixed-size, zero-padded cells, which the helpers at the top
 * convert from and to UTF-8. Extension numbers are checked before they are used as an index; a bad
 * one makes a setter do nothing and a getter return an empty or false result.
 */
#include "nbcapi/config/settings_records.h"

#include <algorithm>
#include <cstring>

#include "nbcapi/common/text_codec.h"

namespace nb {
namespace {

bool ValidExtension(int e) { return e >= 0 && e < kExtensions; }

// The bytes of a zero-terminated cell of at most `size` bytes.
std::string CellText(const uint8_t* cell, size_t size) {
  // The search is bounded because a number that fills its cell has no terminating zero.
  size_t n = 0;
  while (n < size && cell[n] != 0) ++n;
  return AnsiToUtf8(std::string_view(reinterpret_cast<const char*>(cell), n));
}

void PutCell(uint8_t* cell, const std::string& number) {
  std::string bytes = FromUtf8Cut(number, CodePage::kAnsi, MsnRecord::kCellSize);
  // Zeroes the whole cell first, so that no old digits remain behind a shorter number and equal
  // numbers give equal cells, which SetFirstNumber's memcmp relies on.
  std::memset(cell, 0, MsnRecord::kCellSize);
  std::memcpy(cell, bytes.data(), bytes.size());
}

// Folds only the letters A to Z, independent of the locale; other bytes, such as those of an
// umlaut in UTF-8, must match exactly.
bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace

void GeneralRecord::SetDefaults(const std::string& country_code) {
  // These two texts are moved out before the record is reset and moved back after it, so they
  // survive a return to the defaults.
  std::string keep_dialling = std::move(StdDialling);
  std::string keep_prefix = std::move(IntlPrefix);
  *this = GeneralRecord();
  StdDialling = std::move(keep_dialling);
  IntlPrefix = std::move(keep_prefix);
  CountryCode = country_code;
}

void CtrlGeneralRecord::SetDefaults() {
  CallWaitingTone.fill(1);
  CLIP.fill(1);
  CLIR.fill(0);
  COLP.fill(0);
  COLR.fill(0);
  PreferedDialtones.fill(1);
  RingCircuit.fill(1);
  Port = 1;
  Answer = 0;
}

// Keeps three values in step: the tone and the ring circuit of the extension go to 0 when on, and
// its bit in Answer is set. For extension 2 that bit is 4, so an Answer of 1 becomes 5, and
// switching off gives 1 again. IsAnsweringMachineCapable looks at the first two, not at Answer.
bool CtrlGeneralRecord::SetAnsweringMachine(int extension, bool on) {
  if (!ValidExtension(extension)) return false;
  CallWaitingTone[extension] = on ? 0 : 1;
  RingCircuit[extension] = on ? 0 : 1;
  if (on) {
    Answer |= 1u << extension;
  } else {
    Answer &= ~(1u << extension);
  }
  return true;
}

bool CtrlGeneralRecord::IsAnsweringMachineCapable(int extension) const {
  if (!ValidExtension(extension)) return false;
  return CallWaitingTone[extension] == 0 && RingCircuit[extension] == 0;
}

void MsnRecord::SetCell(int extension, int slot, const std::string& number) {
  if (!ValidExtension(extension)) return;
  // A slot out of range means the first one here and in GetCell; it is not rejected as a bad
  // extension is.
  if (slot < 0 || slot >= kSlots) slot = 0;
  uint8_t* cell = Cell(extension, slot);
  if (number.empty()) {
    std::memset(cell, 0, kCellSize);
  } else {
    PutCell(cell, number);
  }
}

// Puts a number in front without listing it twice. If it already stands in a later slot, the old
// first number moves there: A, B with B wanted becomes B, A. If it is not in the table, the old
// first number is overwritten: A, B with D wanted becomes D, B.
void MsnRecord::SetFirstNumber(int extension, const std::string& number) {
  if (!ValidExtension(extension)) return;
  uint8_t* first = Cell(extension, 0);
  if (number.empty()) {
    std::memset(first, 0, kCellSize);
    return;
  }
  // Built as a full cell, so the comparison sees the number in the same code page and cut to the
  // same length as the stored ones.
  uint8_t wanted[kCellSize];
  PutCell(wanted, number);
  for (int slot = 0; slot < kSlots; ++slot) {
    uint8_t* cell = Cell(extension, slot);
    if (cell[0] == 0) continue;
    if (std::memcmp(cell, wanted, kCellSize) == 0) {
      if (slot != 0) std::memcpy(cell, first, kCellSize);
      break;
    }
  }
  std::memcpy(first, wanted, kCellSize);
}

std::string MsnRecord::GetCell(int extension, int slot) const {
  if (!ValidExtension(extension)) return std::string();
  if (slot < 0 || slot >= kSlots) slot = 0;
  return CellText(Cell(extension, slot), kCellSize - 1);
}

std::string MsnRecord::GetFirstNumber(int extension) const {
  if (!ValidExtension(extension)) return std::string();
  return CellText(Cell(extension, 0), kCellSize);
}

void MsnRecord::Clear() {
  MsnTable.fill(0);
  for (std::string& m : MSN) m.clear();
}

void DiversionRecord::SetDefaults() {
  DivertType.fill(255);
  // CollectExternalDiversion takes 0 as no kind recorded yet.
  ExtDivertType.fill(0);
  for (std::string& t : DivertNumber) t.clear();
  for (std::string& t : ExtDivertNumber) t.clear();
  for (std::string& t : ExtServedNumber) t.clear();
  for (std::string& t : MRUDivertNumber) t.clear();
}

// Merges reports about one served number into one entry. Entries fill from the front, so the first
// empty served number ends the search and is taken. Returns false only when all entries belong to
// other numbers.
bool DiversionRecord::CollectExternalDiversion(int kind, const std::string& served,
                                               const std::string& target) {
  for (int i = 0; i < kExternal; ++i) {
    if (ExtServedNumber[i].empty()) {
      ExtServedNumber[i] = served;
      ExtDivertNumber[i] = target;
      // Kinds 0, 1 and 2 are stored as types 1, 2 and 3, which leaves 0 free; another kind still
      // takes the entry but does not set a type.
      if (kind >= 0 && kind <= 2) ExtDivertType[i] = static_cast<uint32_t>(kind + 1);
      return true;
    }
    if (EqualNoCase(ExtServedNumber[i], served)) {
      uint32_t& type = ExtDivertType[i];
      // Kinds 1 and 2 together, in either order, give type 4: kind 1 stores 2, then kind 2 makes
      // it 4. Kind 0 replaces a single 2 or 3 with 1.
      if (type == 0 && kind >= 0 && kind <= 2) {
        type = static_cast<uint32_t>(kind + 1);
      } else if ((type == 2 && kind == 2) || (type == 3 && kind == 1)) {
        type = 4;
      } else if ((type == 2 || type == 3) && kind == 0) {
        type = 1;
      }
      return true;
    }
  }
  return false;
}

void CtrlMiscRecord::SetDefaults() {
  CallWaitingToneType.fill(0);
  RingSignalType.fill(1);
  FlashType.fill(0);
  CIPMask.fill(0xFFFFFFFFu);
  CIPValue.fill(16);
  RingAllowed.fill(1);
  RingLockTime.fill(0);
  MiscSwitch1.fill(0);
  MiscSwitch2.fill(1);
  TimeSyncNumber.clear();
}

void ProviderRecord::SetDefaults() {
  Words.fill(1);
  for (int b = 0; b < kBlocks; ++b) {
    std::array<uint8_t, kBlockSize>& block = Blocks[b];
    block.fill(0);
    // Each block gets its own index as a character, block 3 a '3'. This yields a digit only while
    // there are at most ten blocks.
    block[kAreaOffset] = static_cast<uint8_t>('0' + b);
    // The rest of each cell is already zero, so every cell reads as the text "0" and not as an
    // empty one.
    for (int c = 0; c < kCells; ++c) block[kCellsOffset + c * kCellSize] = '0';
  }
  List1.clear();
  List2.clear();
  List3.clear();
  List4.clear();
  List5.clear();
  Table.fill(0);
}

// An index out of range reads as 0, which a caller cannot tell from a stored 0; SetTableEntry
// ignores such an index.
uint32_t ProviderRecord::TableEntry(int index) const {
  return index >= 0 && index < kTableEntries ? Table[index] : 0;
}

void ProviderRecord::SetTableEntry(int index, uint32_t value) {
  if (index >= 0 && index < kTableEntries) Table[index] = value;
}

}  // namespace nb
