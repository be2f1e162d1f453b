// The records of the settings store (CSettings, settings.h): plain values with
// their defaults and the small operations the entry points and the port
// object use on them. Texts are UTF-8; the MSN table and the provider blocks
// hold the device's 8-bit bytes. Every per-extension array has four elements,
// extension 0 to 3.
//
// Thread rules: plain values; one thread at a time per record. The port
// object keeps a DiversionRecord of its own for the diversions it collects on
// its reader thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace nb {

inline constexpr int kExtensions = 4;

// Registry section "General".
struct GeneralRecord {
  uint32_t StdProvider = 0;
  uint32_t ActiveSlot = 0;
  std::array<int32_t, 4> WindowRect{};  // x, y, and two more kept as they are
  uint32_t Flags = 0x0010002E;
  std::string Company;
  std::array<std::string, kExtensions> IntGvName;   // extension names
  std::array<std::string, kExtensions> IntSurname;
  std::array<std::string, 5> LastDialNum;
  std::string Name;
  std::string Serial;
  std::string StdDialling;
  std::string IntlPrefix;   // "+" in numbers becomes this ("00" when empty)
  std::string CountryCode;  // the locale's calling code, e.g. "49"
  std::array<std::string, 3> FurtherTexts;  // kept and persisted, not interpreted

  // Everything back to its default but StdDialling and IntlPrefix, which the
  // caller keeps; CountryCode becomes `country_code`.
  void SetDefaults(const std::string& country_code);
};

// Registry section "Files": paths, the platform's own bytes.
struct FilesRecord {
  std::string Configuration;  // the settings file itself
  std::string AddressFile;
  std::string ChargeFile;
  std::string IncomingCallFile;
  std::string ProtocolFile;
  std::string UpdateFile;
  std::string ChargeExportFile;
  std::string LcrFile;
  std::string HotDialFile;
  std::string HolidayFile;
  std::array<std::string, 2> FurtherTexts;  // neither persisted nor interpreted
  std::string Wave1, Wave2;  // music-on-hold wave files
  std::string MOH1, MOH2;    // converted music-on-hold files
};

// Registry section "CtrlGeneral".
struct CtrlGeneralRecord {
  std::array<uint32_t, kExtensions> CallWaitingTone{};
  std::array<uint32_t, kExtensions> CLIP{};
  std::array<uint32_t, kExtensions> CLIR{};
  std::array<uint32_t, kExtensions> COLP{};
  std::array<uint32_t, kExtensions> COLR{};
  std::array<uint32_t, kExtensions> PreferedDialtones{};
  std::array<uint32_t, kExtensions> RingCircuit{};
  uint32_t Port = 1;
  uint32_t Answer = 0;  // bit n: an answering machine on extension n

  CtrlGeneralRecord() { SetDefaults(); }
  void SetDefaults();
  // False for an extension outside 0 to 3. Otherwise the extension's
  // CallWaitingTone and RingCircuit become 0 (on) or 1 (off) and its bit of
  // Answer follows `on`; true.
  bool SetAnsweringMachine(int extension, bool on);
  // True when the extension's CallWaitingTone and RingCircuit are both 0;
  // false for an extension outside 0 to 3.
  bool IsAnsweringMachineCapable(int extension) const;
};

// Registry section "MSN".
struct MsnRecord {
  static constexpr int kSlots = 3;
  static constexpr int kCellSize = 20;
  static constexpr int kTableSize = kExtensions * kSlots * kCellSize;  // 240

  std::array<std::string, 10> MSN;
  // 4 extensions x 3 cells of 20 bytes, extension-major; a cell is a number of
  // at most 19 digits with its zero, or 20 digits without one.
  std::array<uint8_t, kTableSize> MsnTable{};
  std::array<std::string, 20> FurtherTexts;  // ten pairs, kept, not interpreted

  // An empty number clears the cell; otherwise at most 20 bytes are copied
  // in. Slots above 2 write slot 0; extensions outside 0 to 3 are ignored.
  void SetCell(int extension, int slot, const std::string& number);
  // An empty number clears slot 0. Otherwise the first non-empty cell equal
  // to the new number receives the extension's old slot-0 number (nothing
  // changes for slot 0 itself), then slot 0 receives the new number.
  void SetFirstNumber(int extension, const std::string& number);
  // The cell as text, at most 19 characters (slots above 2 read slot 0).
  std::string GetCell(int extension, int slot) const;
  // Slot 0 as text, all 20 bytes if no zero ends it.
  std::string GetFirstNumber(int extension) const;
  // All 240 bytes zero and all ten MSN texts empty.
  void Clear();

  uint8_t* Cell(int extension, int slot) { return &MsnTable[(extension * kSlots + slot) * kCellSize]; }
  const uint8_t* Cell(int extension, int slot) const {
    return &MsnTable[(extension * kSlots + slot) * kCellSize];
  }
};

// Registry section "Diversion": the internal diversion of each extension and
// the ten collected external diversions.
struct DiversionRecord {
  static constexpr int kExternal = 10;

  std::array<uint32_t, kExtensions> DivertType{};  // default 255 each
  std::array<uint32_t, kExternal> ExtDivertType{};  // 1 to 4, 0 = none
  std::array<std::string, kExtensions> DivertNumber;
  std::array<std::string, kExternal> ExtDivertNumber;  // target
  std::array<std::string, kExternal> ExtServedNumber;  // MSN served; empty = free entry
  std::array<std::string, 8> MRUDivertNumber;           // recently used targets

  DiversionRecord() { SetDefaults(); }
  void SetDefaults();
  // Collects a diversion the device reported: `kind` 0, 1 or 2, the MSN
  // served and the target. The first entry that is free or serves the same
  // MSN (compared without regard to case) takes it: a free entry gets both
  // numbers and the type kind+1 (other kinds leave the type); at a matching
  // entry only the type changes (0 -> kind+1; 2 with kind 2 and 3 with kind
  // 1 -> 4; 2 and 3 with kind 0 -> 1; anything else stays). False, storing
  // nothing, when all ten entries serve other MSNs.
  bool CollectExternalDiversion(int kind, const std::string& served, const std::string& target);
};

// Registry section "CtrlMisc".
struct CtrlMiscRecord {
  std::array<uint8_t, kExtensions> CallWaitingToneType{};
  std::array<uint8_t, kExtensions> RingSignalType{};
  std::array<uint8_t, kExtensions> FlashType{};
  std::array<uint32_t, kExtensions> CIPMask{};
  std::array<uint32_t, kExtensions> CIPValue{};
  std::array<uint8_t, kExtensions> RingAllowed{};
  std::array<uint32_t, kExtensions> RingLockTime{};
  std::array<uint8_t, kExtensions> MiscSwitch1{};  // booleans, file only
  std::array<uint8_t, kExtensions> MiscSwitch2{};
  std::string TimeSyncNumber;

  CtrlMiscRecord() { SetDefaults(); }
  void SetDefaults();
};

// No registry section: the copy of the external restriction source.
struct ProviderRecord {
  static constexpr int kBlocks = 10;
  static constexpr int kBlockSize = 226;
  // Layout of a provider block.
  static constexpr int kAreaOffset = 0, kAreaSize = 3;
  static constexpr int kCellsOffset = 3, kCellSize = 4, kCells = 48;
  static constexpr int kNameOffset = 195, kNameSize = 30;
  static constexpr int kReservedOffset = 225;
  static constexpr int kTableEntries = 64;

  std::array<uint32_t, kExtensions> Words{};  // kept, not interpreted
  std::array<std::array<uint8_t, kBlockSize>, kBlocks> Blocks{};
  std::vector<std::string> List1;  // providers' numbers
  std::vector<std::string> List2;  // providers' names
  std::vector<std::string> List3;  // providers' predials
  std::vector<std::string> List4, List5;  // kept, not interpreted
  std::array<uint32_t, kTableEntries> Table{};  // a flag value per area

  ProviderRecord() { SetDefaults(); }
  void SetDefaults();
  // The table by index; other indexes read 0 and are ignored on writing.
  uint32_t TableEntry(int index) const;
  void SetTableEntry(int index, uint32_t value);
};

// Registry section "Version": filled by the parser of the device's identity
// text.
struct VersionRecord {
  std::string Controller;
  std::string LastUpdate;
  std::string UpdateType;
  std::string Version;
  std::string VersionDate;
  std::string SubType;      // not persisted
  std::string RawIdentity;  // the raw identity text, not persisted

  void SetDefaults() { *this = VersionRecord(); }
};

// Registry section "Charges".
struct ChargesRecord {
  static constexpr char kSection[] = "Charges";
  std::array<uint32_t, kExtensions> ChargeAccount{};
  std::array<uint32_t, kExtensions> ChargeDuration{};
  float ChargeUnit = 0.06f;  // currency per charge unit
  std::array<double, 5> Limit{};

  void SetDefaults() { *this = ChargesRecord(); }
};

// No registry section: the external restrictions.
struct RestrictionZoneRecord {
  static constexpr int kZones = 10;
  std::array<uint32_t, kExtensions> Words{};  // bit z: may not call zone z
  struct Zone {
    std::string Name;
    std::vector<std::string> Prefixes;
    std::vector<std::string> PrefixNames;
  };
  std::array<Zone, kZones> Zones;

  void SetDefaults() { *this = RestrictionZoneRecord(); }
};

}  // namespace nb
