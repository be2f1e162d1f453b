// CSettings: the one in-memory store of the configuration the library knows,
// mirrored in the registry (one section per record) and in the settings file
// (settings_file.h), which holds every record.
//
// Life: built with its defaults; the initialisation sets the four file paths,
// then LeseRegistry, then LeseDatei (the file wins). Exit and save:
// SetzeGeaendert, SchreibeRegistry, SchreibeDatei, in this order.
//
// Thread rules: no lock; the entry points use it one at a time.
#pragma once

#include <cstdint>
#include <string>

#include "nbcapi/config/registry_store.h"
#include "nbcapi/config/settings_records.h"

namespace nb {

class SettingsArchive;

class CSettings {
 public:
  // Builds every record and applies SetzeStandardwerte. `country_code` is the
  // locale's calling code for GeneralRecord::CountryCode. With `registry`
  // null the store never touches the registry (the tools' offline use).
  explicit CSettings(std::string country_code = std::string(),
                     CRegistryStore* registry = &RegistryStore());
  virtual ~CSettings() = default;

  static const char* RuntimeClassName() { return "CSettings"; }

  // Every record back to its defaults (the paths of Files stay); then the
  // user's "General"\"StdDialling" on top of the machine-wide one.
  void SetzeStandardwerte();
  // Loads the eight registry sections; true when every section succeeded.
  bool LeseRegistry();
  // Reads the "Charges" section again, after the value store wrote into it,
  // so that the next save keeps those values instead of writing old ones
  // over them. True (also offline, where there is nothing to read).
  bool LeseCharges() { return registry_ == nullptr || LoadCharges(); }
  // Saves the eight sections when modified (one replace of the hive); true.
  bool SchreibeRegistry();
  // Reads the settings file named by Files.Configuration. True when it does
  // not exist or was read; false (every record at its defaults, modified set)
  // when it is truncated or malformed.
  bool LeseDatei();
  // Writes the settings file when modified; false when it cannot be written
  // (the old file stays whole and the store stays modified).
  bool SchreibeDatei();
  void SetzeGeaendert() { modified = 1; }
  // Writes into or reads from `archive` every record in file order, only
  // while modified, and then clears modified.
  virtual void Serialize(SettingsArchive& archive);

  // The upper bounds of the loaded window position (0 unless set).
  void SetWindowBounds(int32_t max_x, int32_t max_y) {
    window_max_x_ = max_x;
    window_max_y_ = max_y;
  }

  GeneralRecord General;
  FilesRecord Files;
  CtrlGeneralRecord CtrlGeneral;
  MsnRecord Msn;
  DiversionRecord Diversion;
  CtrlMiscRecord CtrlMisc;
  ProviderRecord Provider;
  VersionRecord Version;
  ChargesRecord Charges;
  RestrictionZoneRecord Restrictions;
  uint8_t modified = 0;

 private:
  bool LoadGeneral();
  bool LoadFiles();
  bool LoadCtrlGeneral();
  bool LoadMsn();
  bool LoadDiversion();
  bool LoadCtrlMisc();
  bool LoadVersion();
  bool LoadCharges();
  void SaveGeneral();
  void SaveFiles();
  void SaveCtrlGeneral();
  void SaveMsn();
  void SaveDiversion();
  void SaveCtrlMisc();
  void SaveVersion();
  void SaveCharges();
  void SetGeneralDefaults();

  std::string country_code_;
  CRegistryStore* registry_;  // null offline
  int32_t window_max_x_ = 0;
  int32_t window_max_y_ = 0;
};

// DWORD form of a charge amount: value x 10000 + 0.5, truncated (negative
// amounts give 0, amounts too large the largest DWORD).
uint32_t ChargeToDword(double value);
// The amount of a DWORD: the DWORD x 0.0001, the factor in single precision.
float ChargeFromDword(uint32_t dword);

}  // namespace nb
