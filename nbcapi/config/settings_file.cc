/*
 * Maps the settings store to the bytes of its file and back, with one function per record that
 * serves both directions. CSettings::Serialize handles the version first and then the records in a
 * fixed order; that order is the file format, since nothing in the bytes names an element.
 * Formatting and parsing both work on a copy of the store, and LeseDatei and SchreibeDatei add the
 * file access and the handling of the modified flag.
 */
#include "nbcapi/config/settings_file.h"

#include <cerrno>

#include "nbcapi/config/settings_archive.h"
#include "nbcapi/config/settings_file_format.h"
#include "nbcapi/platform/file_io.h"

namespace nb {
namespace {

// The order of the calls is the layout, so moving one makes existing files unreadable. An element
// added later needs a version test, as with the texts at the end; when an older file is loaded,
// those keep the value the store already had.
void SerializeGeneral(SettingsArchive& ar, GeneralRecord& g) {
  ar.U32(&g.StdProvider);
  ar.U32(&g.ActiveSlot);
  for (int32_t& v : g.WindowRect) ar.I32(&v);
  ar.U32(&g.Flags);
  ar.Text(&g.Company);
  for (int e = 0; e < kExtensions; ++e) {
    ar.Text(&g.IntSurname[e]);
    ar.Text(&g.IntGvName[e]);
  }
  for (std::string& t : g.LastDialNum) ar.Text(&t);
  ar.Text(&g.Name);
  ar.Text(&g.Serial);
  ar.Text(&g.StdDialling);
  if (ar.version() >= kVersionGeneralTexts) {
    for (std::string& t : g.FurtherTexts) ar.Text(&t);
    ar.Text(&g.IntlPrefix);
    ar.Text(&g.CountryCode);
  }
}

void SerializeCtrlGeneral(SettingsArchive& ar, CtrlGeneralRecord& c) {
  ar.U32(&c.Port);
  ar.U32(&c.Answer);
  for (int e = 0; e < kExtensions; ++e) {
    ar.U32(&c.CallWaitingTone[e]);
    ar.U32(&c.CLIP[e]);
    ar.U32(&c.CLIR[e]);
    ar.U32(&c.COLP[e]);
    ar.U32(&c.COLR[e]);
    ar.U32(&c.PreferedDialtones[e]);
    ar.U32(&c.RingCircuit[e]);
  }
}

void SerializeCharges(SettingsArchive& ar, ChargesRecord& c) {
  if (ar.version() < kVersionCharges) return;  // older files leave it as it is
  ar.F32(&c.ChargeUnit);
  for (double& l : c.Limit) ar.F64(&l);
}

void SerializeFiles(SettingsArchive& ar, FilesRecord& f) {
  // The address book path goes through a local, so that loading can check it before it replaces
  // the current one. The element has to be consumed either way to keep the following paths in
  // step.
  std::string address = f.AddressFile;
  ar.RawText(&f.Configuration);
  ar.RawText(&address);
  ar.RawText(&f.ChargeExportFile);
  ar.RawText(&f.ChargeFile);
  ar.RawText(&f.LcrFile);
  ar.RawText(&f.HotDialFile);
  ar.RawText(&f.IncomingCallFile);
  ar.RawText(&f.ProtocolFile);
  ar.RawText(&f.UpdateFile);
  ar.RawText(&f.HolidayFile);
  // Files written with SettingsFormatVersion 8 do not hold these four paths; the branch is taken
  // only for an archive of version 9 or later.
  if (ar.version() >= kVersionWavePaths) {
    ar.RawText(&f.Wave1);
    ar.RawText(&f.Wave2);
    ar.RawText(&f.MOH1);
    ar.RawText(&f.MOH2);
  }
  // An address book that is not there does not replace the current one.
  if (ar.IsLoading() && ar.ok() && PathExists(address)) f.AddressFile = address;
}

void SerializeMsn(SettingsArchive& ar, MsnRecord& m) {
  for (std::string& msn : m.MSN) {
    // Text and table alternate within the loop, so the table cannot be moved out of it: from
    // version 5 on, each of the ten texts is followed by 240 bytes.
    ar.Text(&msn);
    // Ten identical copies; on loading the last one stays.
    if (ar.version() >= kVersionMsnTable) ar.Block(m.MsnTable.data(), m.MsnTable.size());
  }
  if (ar.version() >= kVersionMsnPairs) {
    for (std::string& t : m.FurtherTexts) ar.Text(&t);
  }
}

void SerializeDiversion(SettingsArchive& ar, DiversionRecord& d) {
  for (int e = 0; e < kExtensions; ++e) {
    ar.U32(&d.DivertType[e]);
    ar.Text(&d.DivertNumber[e]);
  }
  for (int i = 0; i < DiversionRecord::kExternal; ++i) {
    ar.U32(&d.ExtDivertType[i]);
    ar.Text(&d.ExtDivertNumber[i]);
    ar.Text(&d.ExtServedNumber[i]);
  }
  for (std::string& t : d.MRUDivertNumber) ar.Text(&t);
}

void SerializeCtrlMisc(SettingsArchive& ar, CtrlMiscRecord& c) {
  for (int e = 0; e < kExtensions; ++e) {
    ar.U8(&c.CallWaitingToneType[e]);
    ar.U8(&c.RingSignalType[e]);
    ar.U8(&c.FlashType[e]);
    ar.U32(&c.CIPMask[e]);
    ar.U32(&c.CIPValue[e]);
    ar.U8(&c.RingAllowed[e]);
    ar.U32(&c.RingLockTime[e]);
    ar.U8(&c.MiscSwitch1[e]);
    ar.U8(&c.MiscSwitch2[e]);
  }
  ar.Text(&c.TimeSyncNumber);
}

void SerializeProvider(SettingsArchive& ar, ProviderRecord& p) {
  for (uint32_t& w : p.Words) ar.U32(&w);
  ar.Block(p.Blocks[0].data(), ProviderRecord::kBlockSize);
  // Storing writes all blocks whatever the version, while loading expects blocks 1 to 9 only from
  // version 4 on. In an older file the lists follow block 0 directly.
  if (ar.IsStoring() || ar.version() >= kVersionProviderBlocks) {
    for (int b = 1; b < ProviderRecord::kBlocks; ++b) {
      ar.Block(p.Blocks[b].data(), ProviderRecord::kBlockSize);
    }
  }
  // The file holds list 2, list 3 and then list 1; sorting these calls by number would swap the
  // lists' contents without any read error.
  ar.TextList(&p.List2);
  ar.TextList(&p.List3);
  ar.TextList(&p.List1);
  if (ar.version() >= kVersionProviderLists) {
    ar.TextList(&p.List4);
    ar.TextList(&p.List5);
  }
  if (ar.version() >= kVersionProviderTable) {
    for (uint32_t& t : p.Table) ar.U32(&t);
  }
}

void SerializeVersion(SettingsArchive& ar, VersionRecord& v) {
  ar.Text(&v.Controller);
  ar.Text(&v.LastUpdate);
  ar.Text(&v.UpdateType);
  ar.Text(&v.Version);
  ar.Text(&v.VersionDate);
}

void SerializeRestrictions(SettingsArchive& ar, RestrictionZoneRecord& r) {
  for (uint32_t& w : r.Words) ar.U32(&w);
  for (RestrictionZoneRecord::Zone& z : r.Zones) {
    ar.Text(&z.Name);
    ar.TextList(&z.Prefixes);
    ar.TextList(&z.PrefixNames);
  }
}

}  // namespace

// Does nothing while modified is 0, for loading as well as storing, so callers set the flag first.
// It is cleared at the end even when the archive has failed; the caller has to look at ok().
void CSettings::Serialize(SettingsArchive& ar) {
  if (modified == 0) return;
  // When loading, 0 stands until the number is read, and it remains if the data has fewer than
  // four bytes.
  uint32_t version = ar.IsStoring() ? ar.version() : 0;
  ar.U32(&version);
  // Must come before the records, because their functions decide by ar.version() which elements
  // are present.
  ar.set_version(version);
  SerializeGeneral(ar, General);
  SerializeCtrlGeneral(ar, CtrlGeneral);
  SerializeCharges(ar, Charges);
  SerializeFiles(ar, Files);
  SerializeMsn(ar, Msn);
  SerializeDiversion(ar, Diversion);
  SerializeCtrlMisc(ar, CtrlMisc);
  SerializeProvider(ar, Provider);
  SerializeVersion(ar, Version);
  SerializeRestrictions(ar, Restrictions);
  modified = 0;
}

std::string FormatSettingsFile(const CSettings& settings) {
  // The copy lets a const store be written: its flag is forced to 1, without which Serialize would
  // produce no bytes, and the caller's own flag is not touched.
  CSettings copy(settings);
  copy.modified = 1;
  SettingsArchive ar = SettingsArchive::ForStoring(SettingsFormatVersion);
  copy.Serialize(ar);
  return ar.bytes();
}

bool ParseSettingsFile(std::string_view bytes, CSettings* settings, uint32_t* version,
                       std::string* error) {
  // Read into a copy so that a file that fails half way changes nothing.
  CSettings staged(*settings);
  // Without this an unmodified store would read nothing and still report success.
  staged.modified = 1;
  SettingsArchive ar = SettingsArchive::ForLoading(bytes);
  staged.Serialize(ar);
  // Set before the failure check, so the caller learns the version of a damaged file too, or 0
  // when not even the number could be read.
  if (version != nullptr) *version = ar.version();
  if (!ar.ok()) {
    if (error != nullptr) *error = ar.error();
    return false;
  }
  // Serialize has cleared the flag in the copy; the caller's value is put back so that parsing
  // alone does not change it.
  staged.modified = settings->modified;
  *settings = staged;
  return true;
}

bool CSettings::LeseDatei() {
  // Kept aside because the file contains a Configuration text of its own, which loading puts into
  // Files.Configuration.
  const std::string path = Files.Configuration;
  std::string bytes;
  if (path.empty() || ReadWholeFile(path, &bytes) != 0) return true;  // nothing to read
  modified = 1;
  std::string error;
  if (!ParseSettingsFile(bytes, this, nullptr, &error)) {
    SetzeStandardwerte();
    return false;  // modified stays set: the next save writes the defaults
  }
  // The store stays tied to the file it was read from. Otherwise a settings file copied from
  // elsewhere would send the next save to the path recorded inside it.
  Files.Configuration = path;
  modified = 0;
  return true;
}

bool CSettings::SchreibeDatei() {
  if (modified == 0) return true;
  const std::string path = Files.Configuration;
  if (path.empty()) return false;
  std::string bytes = FormatSettingsFile(*this);
  // A new file beside the old one, renamed over it once complete: a crash or
  // a full disk leaves the old settings whole.
  if (ReplaceFileAtomically(path, bytes, kKeepModeElsePrivate) != 0) return false;
  // Cleared only after the replacement has succeeded, so a failed save can be tried again.
  modified = 0;
  return true;
}

}  // namespace nb
