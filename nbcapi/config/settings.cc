/*
 * Fills the settings records with defaults, overlays them with per-user registry values and writes
 * them back section by section. Many reads keep the record's content when a value is missing, so
 * the defaults have to be in place before LeseRegistry; the constructor sees to that. Small tables
 * pair value names with record members, and the load and save loops share them, which keeps both
 * directions in step. Without a registry, loading reports false and saving reports true without
 * writing.
 */
#include "nbcapi/config/settings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace nb {
namespace {

std::string Numbered(const char* base, int n) { return base + std::to_string(n); }

// Gives the numbers in the "MSN" value names their fixed width: 7 becomes "07".
std::string TwoDigits(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", n);
  return buf;
}

// The leading integer of a text, as strtol reads it (0 when there is none),
// kept within the 32-bit range.
int32_t LeadingInteger(const char* s) {
  // strtol itself stops at the limits of long; where long has 64 bits, 3000000000 passes it and
  // becomes 2147483647 below.
  long v = std::strtol(s, nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

int32_t Clamp(int32_t v, int32_t high) {
  if (v < 0) v = 0;
  if (v > high) v = high;
  return v;
}

constexpr char kGeneral[] = "General";
constexpr char kFiles[] = "Files";
constexpr char kCtrlGeneral[] = "CtrlGeneral";
constexpr char kMsn[] = "MSN";
constexpr char kDiversion[] = "Diversion";
constexpr char kCtrlMisc[] = "CtrlMisc";
constexpr char kVersion[] = "Version";

// The fourteen values of "Files", in the order they are loaded and saved.
struct FilesField {
  const char* name;
  std::string FilesRecord::*field;
};
// LoadFiles and SaveFiles both walk this table, so one new line here extends both. Until a save
// has written the new name, LoadFiles reports false.
constexpr FilesField kFilesFields[] = {
    {"Configuration", &FilesRecord::Configuration},
    {"AddressFile", &FilesRecord::AddressFile},
    {"ChargeFile", &FilesRecord::ChargeFile},
    {"IncomingCallFile", &FilesRecord::IncomingCallFile},
    {"ProtocolFile", &FilesRecord::ProtocolFile},
    {"UpdateFile", &FilesRecord::UpdateFile},
    {"ChargeExportFile", &FilesRecord::ChargeExportFile},
    {"LcrFile", &FilesRecord::LcrFile},
    {"HotDialFile", &FilesRecord::HotDialFile},
    {"HolidayFile", &FilesRecord::HolidayFile},
    {"Wave1", &FilesRecord::Wave1},
    {"Wave2", &FilesRecord::Wave2},
    {"MOH1", &FilesRecord::MOH1},
    {"MOH2", &FilesRecord::MOH2},
};

constexpr const char* kVersionNames[] = {"Controller", "LastUpdate", "UpdateType", "Version",
                                         "VersionDate"};
// Entry i belongs to kVersionNames[i]; both lists need the same order, and the loops over them
// count to a fixed 5.
std::string VersionRecord::*const kVersionFields[] = {
    &VersionRecord::Controller, &VersionRecord::LastUpdate, &VersionRecord::UpdateType,
    &VersionRecord::Version, &VersionRecord::VersionDate};

// The per-extension u32 switches of "CtrlGeneral" in load order.
struct SwitchField {
  const char* name;
  std::array<uint32_t, kExtensions> CtrlGeneralRecord::*field;
};
// The order has an effect: LoadCtrlGeneral passes one buffer through the reads, so the bytes left
// by one entry are the default of the next.
constexpr SwitchField kSwitchFields[] = {
    {"CLIP", &CtrlGeneralRecord::CLIP},
    {"CLIR", &CtrlGeneralRecord::CLIR},
    {"COLP", &CtrlGeneralRecord::COLP},
    {"COLR", &CtrlGeneralRecord::COLR},
    {"CallWaitingTone", &CtrlGeneralRecord::CallWaitingTone},
    {"PreferedDialtones", &CtrlGeneralRecord::PreferedDialtones},
    {"RingCircuit", &CtrlGeneralRecord::RingCircuit},
};

struct ByteField {
  const char* name;
  std::array<uint8_t, kExtensions> CtrlMiscRecord::*field;
};
constexpr ByteField kByteFields[] = {
    {"CallWaitingToneType", &CtrlMiscRecord::CallWaitingToneType},
    {"RingSignalType", &CtrlMiscRecord::RingSignalType},
    {"FlashType", &CtrlMiscRecord::FlashType},
    {"RingAllowed", &CtrlMiscRecord::RingAllowed},
};

}  // namespace

// Converts an amount to ten-thousandths, rounding halves up: 0.12 gives 1200.5 after scaling and
// is cut to 1200.
uint32_t ChargeToDword(double value) {
  double scaled = value * 10000 + 0.5;
  // Written as a negation because comparisons with NaN are false; a plain "scaled < 0" would let
  // NaN through to the cast, which is undefined for it.
  if (!(scaled >= 0)) return 0;  // negative or NaN
  if (scaled >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(scaled);
}

float ChargeFromDword(uint32_t dword) {
  const float kFactor = 0.0001f;
  // A float holds 24 significant bits, so values above 16777216 (an amount of about 1677.72) may
  // lose their last digits.
  return static_cast<float>(dword) * kFactor;
}

CSettings::CSettings(std::string country_code, CRegistryStore* registry)
    : country_code_(std::move(country_code)), registry_(registry) {
  SetzeStandardwerte();
}

void CSettings::SetGeneralDefaults() {
  General.SetDefaults(country_code_);
  // A machine-wide StdDialling, if present and not empty, replaces the default just set.
  // LoadGeneral comes here too when one of its reads fails.
  if (registry_ != nullptr) registry_->ReadMachineText(kGeneral, "StdDialling", &General.StdDialling);
}

void CSettings::SetzeStandardwerte() {
  SetGeneralDefaults();
  CtrlGeneral.SetDefaults();
  Charges.SetDefaults();
  CtrlMisc.SetDefaults();
  // Files keeps its paths.
  Provider.SetDefaults();
  Msn.Clear();
  for (std::string& t : Msn.FurtherTexts) t.clear();
  Diversion.SetDefaults();
  Version.SetDefaults();
  Restrictions.SetDefaults();
  // Read last so that the user's own value wins over the machine-wide one read in
  // SetGeneralDefaults.
  if (registry_ != nullptr) registry_->ReadText(kGeneral, "StdDialling", &General.StdDialling);
}

bool CSettings::LeseRegistry() {
  if (registry_ == nullptr) return false;
  bool ok = LoadGeneral();
  // The call stands left of && so that it runs even after an earlier section failed; the other
  // order would skip the remaining sections.
  ok = LoadFiles() && ok;
  ok = LoadCtrlGeneral() && ok;
  ok = LoadMsn() && ok;
  ok = LoadDiversion() && ok;
  ok = LoadCtrlMisc() && ok;
  ok = LoadVersion() && ok;
  ok = LoadCharges() && ok;
  return ok;
}

// One failed read is enough to end in SetGeneralDefaults, whatever the other reads delivered. An
// empty stored text is no failure; it keeps the current content.
bool CSettings::LoadGeneral() {
  const CRegistryStore& r = *registry_;
  bool failed = false;
  auto text = [&](const std::string& name, std::string* t) {
    failed = r.ReadText(kGeneral, name, t) != kRegOk || failed;
  };
  for (int e = 0; e < kExtensions; ++e) {
    text(Numbered("IntSurname", e), &General.IntSurname[e]);
    text(Numbered("IntGvName", e), &General.IntGvName[e]);
  }
  for (int i = 0; i < 5; ++i) text(Numbered("LastDialNum", i), &General.LastDialNum[i]);
  text("Company", &General.Company);
  text("Name", &General.Name);
  text("Serial", &General.Serial);
  text("StdDialling", &General.StdDialling);
  char current[48];
  // The current position serves as the default text, so an empty stored value parses back to the
  // same numbers.
  std::snprintf(current, sizeof current, "%ld, %ld", static_cast<long>(General.WindowRect[0]),
                static_cast<long>(General.WindowRect[1]));
  std::string rect = current;
  text("WindowRect", &rect);
  int32_t x = LeadingInteger(rect.c_str());
  size_t comma = rect.find(',');
  // strtol skips the blank after a comma, so "10, 20" and the "10,20" that SaveGeneral writes both
  // give 10 and 20; "10" alone gives 10 and 0.
  int32_t y = comma == std::string::npos ? 0 : LeadingInteger(rect.c_str() + comma + 1);
  General.WindowRect[0] = Clamp(x, window_max_x_);
  General.WindowRect[1] = Clamp(y, window_max_y_);
  failed = r.ReadDword(kGeneral, "ActiveSlot", &General.ActiveSlot) != kRegOk || failed;
  failed = r.ReadDword(kGeneral, "Flags", &General.Flags) != kRegOk || failed;
  failed = r.ReadDword(kGeneral, "StdProvider", &General.StdProvider) != kRegOk || failed;
  if (failed) SetGeneralDefaults();
  return !failed;
}

bool CSettings::LoadFiles() {
  bool ok = true;
  for (const FilesField& f : kFilesFields) {
    // A missing path makes the result false but keeps the record's path, and the paths already
    // read stay, unlike in LoadGeneral.
    ok = registry_->ReadText(kFiles, f.name, &(Files.*f.field)) == kRegOk && ok;
  }
  return ok;
}

bool CSettings::LoadCtrlGeneral() {
  const CRegistryStore& r = *registry_;
  bool ok = true;
  uint8_t buffer[4] = {0, 0, 0, 0};  // shared by all seven reads, never cleared
  for (const SwitchField& f : kSwitchFields) {
    if (r.ReadBinaryWithDefault(kCtrlGeneral, f.name, buffer, sizeof buffer) == kRegOk) {
      // Only a successful read reaches the record. One byte is widened to one u32, so kExtensions
      // must not exceed the buffer's four bytes.
      for (int e = 0; e < kExtensions; ++e) (CtrlGeneral.*f.field)[e] = buffer[e];
    } else {
      ok = false;
    }
  }
  ok = r.ReadDword(kCtrlGeneral, "Port", &CtrlGeneral.Port) == kRegOk && ok;
  ok = r.ReadDwordWithDefault(kCtrlGeneral, "Answer", &CtrlGeneral.Answer) == kRegOk && ok;
  return ok;
}

// Values "00" to "11" form rows of three: "07" is row 2, cell 1, and cell 0 goes through
// SetFirstNumber. The read results are ignored, so missing numbers do not affect what LeseRegistry
// returns.
bool CSettings::LoadMsn() {
  const CRegistryStore& r = *registry_;
  std::string text;  // one working text: a missing value repeats the one before
  for (int n = 0; n < 12; ++n) {
    r.ReadText(kMsn, TwoDigits(n), &text);
    if (n % 3 == 0) {
      Msn.SetFirstNumber(n / 3, text);
    } else {
      Msn.SetCell(n / 3, n % 3, text);
    }
  }
  // The working text runs on from the loop above, so a missing "MSN00" takes the text left by
  // "11".
  for (int k = 0; k < 10; ++k) {
    r.ReadText(kMsn, "MSN" + TwoDigits(k), &text);
    Msn.MSN[k] = text;
  }
  return true;
}

bool CSettings::LoadDiversion() {
  const CRegistryStore& r = *registry_;
  uint8_t buffer[10] = {};  // shared by both reads
  // On failure the buffer holds its former bytes, here zeros, and they are copied like read ones.
  // A missing DivertType therefore ends as 0, whatever the record held before.
  r.ReadBinaryWithDefault(kDiversion, "DivertType", buffer, 4);
  for (int e = 0; e < kExtensions; ++e) Diversion.DivertType[e] = buffer[e];
  // The first four bytes still hold the DivertType values and are part of the default passed in
  // here.
  r.ReadBinaryWithDefault(kDiversion, "ExtDivertType", buffer, 10);
  for (int i = 0; i < DiversionRecord::kExternal; ++i) Diversion.ExtDivertType[i] = buffer[i];
  for (int e = 0; e < kExtensions; ++e) {
    r.ReadText(kDiversion, Numbered("DivertNumber", e), &Diversion.DivertNumber[e]);
  }
  for (int i = 0; i < DiversionRecord::kExternal; ++i) {
    r.ReadText(kDiversion, Numbered("ExtDivertNumber", i), &Diversion.ExtDivertNumber[i]);
    r.ReadText(kDiversion, Numbered("ExtServedNumber", i), &Diversion.ExtServedNumber[i]);
  }
  for (int i = 0; i < 8; ++i) {
    r.ReadText(kDiversion, Numbered("MRUDivertNumber", i), &Diversion.MRUDivertNumber[i]);
  }
  return true;
}

bool CSettings::LoadCtrlMisc() {
  const CRegistryStore& r = *registry_;
  uint8_t buffer[4] = {0, 0, 0, 0};  // shared by the four reads
  for (const ByteField& f : kByteFields) {
    r.ReadBinaryWithDefault(kCtrlMisc, f.name, buffer, sizeof buffer);
    // Copied whether or not the read succeeded, in contrast to LoadCtrlGeneral, so a missing value
    // takes over the bytes of the entry before it.
    std::memcpy((CtrlMisc.*f.field).data(), buffer, sizeof buffer);
  }
  r.ReadText(kCtrlMisc, "TimeSyncNumber", &CtrlMisc.TimeSyncNumber);
  for (int e = 0; e < kExtensions; ++e) {
    r.ReadDwordWithDefault(kCtrlMisc, Numbered("CIPMask", e), &CtrlMisc.CIPMask[e]);
    r.ReadDwordWithDefault(kCtrlMisc, Numbered("CIPValue", e), &CtrlMisc.CIPValue[e]);
    r.ReadDword(kCtrlMisc, Numbered("RingLockTime", e), &CtrlMisc.RingLockTime[e]);
  }
  return true;
}

bool CSettings::LoadVersion() {
  for (int i = 0; i < 5; ++i) {
    registry_->ReadText(kVersion, kVersionNames[i], &(Version.*kVersionFields[i]));
  }
  return true;
}

bool CSettings::LoadCharges() {
  const CRegistryStore& r = *registry_;
  const char* section = ChargesRecord::kSection;
  for (int e = 0; e < kExtensions; ++e) {
    r.ReadDword(section, Numbered("ChargeAccount", e), &Charges.ChargeAccount[e]);
    r.ReadDword(section, Numbered("ChargeDuration", e), &Charges.ChargeDuration[e]);
  }
  // The current amount is the default and passes through the same conversion, so even without a
  // stored value it is rounded to four decimals: 0.12344 becomes 1234 and then 0.1234.
  uint32_t dword = ChargeToDword(Charges.ChargeUnit);
  r.ReadDword(section, "ChargeUnit", &dword);
  Charges.ChargeUnit = ChargeFromDword(dword);
  for (int i = 0; i < 5; ++i) {
    dword = ChargeToDword(Charges.Limit[i]);
    r.ReadDword(section, Numbered("Limit ", i), &dword);
    Charges.Limit[i] = ChargeFromDword(dword);
  }
  return true;
}

bool CSettings::SchreibeRegistry() {
  // modified is tested but not reset here, so a further call writes again.
  if (modified == 0 || registry_ == nullptr) return true;
  // One replace of the hive for all eight sections; the write results are
  // not evaluated.
  HiveBatch batch(HiveRoot::kCurrentUser);
  // The Save methods use only per-user writes, so the one batch on the current user's hive covers
  // them; Commit has to follow the last of them.
  SaveGeneral();
  SaveFiles();
  SaveCtrlGeneral();
  SaveMsn();
  SaveDiversion();
  SaveCtrlMisc();
  SaveVersion();
  SaveCharges();
  batch.Commit();
  return true;
}

void CSettings::SaveGeneral() {
  const CRegistryStore& r = *registry_;
  for (int e = 0; e < kExtensions; ++e) {
    r.WriteText(kGeneral, Numbered("IntSurname", e), General.IntSurname[e]);
    r.WriteText(kGeneral, Numbered("IntGvName", e), General.IntGvName[e]);
  }
  for (int i = 0; i < 5; ++i) r.WriteText(kGeneral, Numbered("LastDialNum", i), General.LastDialNum[i]);
  r.WriteText(kGeneral, "Company", General.Company);
  r.WriteText(kGeneral, "Name", General.Name);
  r.WriteText(kGeneral, "Serial", General.Serial);
  r.WriteText(kGeneral, "StdDialling", General.StdDialling);
  r.WriteText(kGeneral, "WindowRect",
              std::to_string(General.WindowRect[0]) + "," + std::to_string(General.WindowRect[1]));
  r.WriteDword(kGeneral, "ActiveSlot", General.ActiveSlot);
  r.WriteDword(kGeneral, "Flags", General.Flags);
  r.WriteDword(kGeneral, "StdProvider", General.StdProvider);
}

void CSettings::SaveFiles() {
  for (const FilesField& f : kFilesFields) registry_->WriteText(kFiles, f.name, Files.*f.field);
}

void CSettings::SaveCtrlGeneral() {
  const CRegistryStore& r = *registry_;
  for (const SwitchField& f : kSwitchFields) {
    uint8_t bytes[kExtensions];
    // Only the low byte is stored: 1 stays 1, 256 would become 0.
    for (int e = 0; e < kExtensions; ++e) bytes[e] = static_cast<uint8_t>((CtrlGeneral.*f.field)[e]);
    r.WriteBinary(kCtrlGeneral, f.name, bytes, sizeof bytes);
  }
  r.WriteDword(kCtrlGeneral, "Port", CtrlGeneral.Port);
  r.WriteDword(kCtrlGeneral, "Answer", CtrlGeneral.Answer);
}

void CSettings::SaveMsn() {
  const CRegistryStore& r = *registry_;
  // Inverse of the row layout in LoadMsn: extension 2 writes "06", "07" and "08".
  for (int e = 0; e < kExtensions; ++e) {
    r.WriteText(kMsn, TwoDigits(3 * e), Msn.GetFirstNumber(e));
    r.WriteText(kMsn, TwoDigits(3 * e + 1), Msn.GetCell(e, 1));
    r.WriteText(kMsn, TwoDigits(3 * e + 2), Msn.GetCell(e, 2));
  }
  for (int k = 0; k < 10; ++k) r.WriteText(kMsn, "MSN" + TwoDigits(k), Msn.MSN[k]);
}

void CSettings::SaveDiversion() {
  const CRegistryStore& r = *registry_;
  // Sized for the external list and used twice: the DivertType bytes have to be written before the
  // second loop overwrites them.
  uint8_t types[DiversionRecord::kExternal];
  for (int e = 0; e < kExtensions; ++e) types[e] = static_cast<uint8_t>(Diversion.DivertType[e]);
  r.WriteBinary(kDiversion, "DivertType", types, kExtensions);
  for (int i = 0; i < DiversionRecord::kExternal; ++i) {
    types[i] = static_cast<uint8_t>(Diversion.ExtDivertType[i]);
  }
  r.WriteBinary(kDiversion, "ExtDivertType", types, DiversionRecord::kExternal);
  for (int e = 0; e < kExtensions; ++e) {
    r.WriteText(kDiversion, Numbered("DivertNumber", e), Diversion.DivertNumber[e]);
  }
  for (int i = 0; i < DiversionRecord::kExternal; ++i) {
    r.WriteText(kDiversion, Numbered("ExtDivertNumber", i), Diversion.ExtDivertNumber[i]);
    r.WriteText(kDiversion, Numbered("ExtServedNumber", i), Diversion.ExtServedNumber[i]);
  }
  for (int i = 0; i < 8; ++i) {
    r.WriteText(kDiversion, Numbered("MRUDivertNumber", i), Diversion.MRUDivertNumber[i]);
  }
}

void CSettings::SaveCtrlMisc() {
  const CRegistryStore& r = *registry_;
  for (const ByteField& f : kByteFields) {
    // The members are byte arrays already, so they go out without the narrowing copy of
    // SaveCtrlGeneral.
    r.WriteBinary(kCtrlMisc, f.name, (CtrlMisc.*f.field).data(), kExtensions);
  }
  r.WriteText(kCtrlMisc, "TimeSyncNumber", CtrlMisc.TimeSyncNumber);
  for (int e = 0; e < kExtensions; ++e) {
    r.WriteDword(kCtrlMisc, Numbered("CIPMask", e), CtrlMisc.CIPMask[e]);
    r.WriteDword(kCtrlMisc, Numbered("CIPValue", e), CtrlMisc.CIPValue[e]);
    r.WriteDword(kCtrlMisc, Numbered("RingLockTime", e), CtrlMisc.RingLockTime[e]);
  }
}

void CSettings::SaveVersion() {
  for (int i = 0; i < 5; ++i) {
    registry_->WriteText(kVersion, kVersionNames[i], Version.*kVersionFields[i]);
  }
}

void CSettings::SaveCharges() {
  const CRegistryStore& r = *registry_;
  const char* section = ChargesRecord::kSection;
  for (int e = 0; e < kExtensions; ++e) {
    r.WriteDword(section, Numbered("ChargeAccount", e), Charges.ChargeAccount[e]);
    r.WriteDword(section, Numbered("ChargeDuration", e), Charges.ChargeDuration[e]);
  }
  // Stored as ten-thousandths: 2.5 is written as 25000, a negative amount as 0.
  r.WriteDword(section, "ChargeUnit", ChargeToDword(Charges.ChargeUnit));
  for (int i = 0; i < 5; ++i) r.WriteDword(section, Numbered("Limit ", i), ChargeToDword(Charges.Limit[i]));
}

}  // namespace nb
