// nbctl settings dump FILE.nbd: prints every record of a settings file as
// JSON (texts UTF-8; the MSN table's cells and the provider blocks decoded as
// text; the fields this system keeps without interpreting them included).
// nbctl settings defaults OUT.nbd: writes a settings file of the defaults.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "nbcapi/common/json.h"
#include "nbcapi/common/system_environment.h"
#include "nbcapi/common/text_codec.h"
#include "nbcapi/config/settings.h"
#include "nbcapi/config/settings_file.h"
#include "nbcapi/platform/file_io.h"
#include "tools/verb.h"

namespace nb::tool {
namespace {

// A zero-terminated field of at most `size` bytes, as text.
std::string FieldText(const uint8_t* p, size_t size) {
  // The size limit matters for a field filled to its last byte: it has no terminator, and the scan
  // would run on into the bytes behind it. In a field of 4 bytes, "12" and two zeros gives n = 2,
  // while "1234" gives n = 4.
  size_t n = 0;
  while (n < size && p[n] != 0) ++n;
  return AnsiToUtf8(std::string_view(reinterpret_cast<const char*>(p), n));
}

// Makes a JSON array with one element per entry, empty entries included, so an index in the output
// equals the index in the record. The qualified Json::Array() is the class's factory, not this
// template.
template <typename A>
Json Array(const A& values) {
  Json a = Json::Array();
  for (const auto& v : values) a.Push(Json(v));
  return a;
}

// Like Array, but for integers of different widths: the cast brings them to one type before Json
// sees them, so a byte-sized element is not taken for a character. The cast cuts off fractions, so
// floating-point fields must not go through here.
template <typename A>
Json Numbers(const A& values) {
  Json a = Json::Array();
  for (auto v : values) a.Push(Json(static_cast<long long>(v)));
  return a;
}

// The keys repeat the field names of the record, here and in the converters below. A field added
// to a record shows up in the dump only when a Set line is added for it.
Json General(const GeneralRecord& g) {
  return Json::Object()
      .Set("StdProvider", g.StdProvider)
      .Set("ActiveSlot", g.ActiveSlot)
      .Set("WindowRect", Numbers(g.WindowRect))
      .Set("Flags", g.Flags)
      .Set("Company", g.Company)
      .Set("IntGvName", Array(g.IntGvName))
      .Set("IntSurname", Array(g.IntSurname))
      .Set("LastDialNum", Array(g.LastDialNum))
      .Set("Name", g.Name)
      .Set("Serial", g.Serial)
      .Set("StdDialling", g.StdDialling)
      .Set("FurtherTexts", Array(g.FurtherTexts))
      .Set("IntlPrefix", g.IntlPrefix)
      .Set("CountryCode", g.CountryCode);
}

Json CtrlGeneral(const CtrlGeneralRecord& c) {
  return Json::Object()
      .Set("Port", c.Port)
      .Set("Answer", c.Answer)
      .Set("CallWaitingTone", Numbers(c.CallWaitingTone))
      .Set("CLIP", Numbers(c.CLIP))
      .Set("CLIR", Numbers(c.CLIR))
      .Set("COLP", Numbers(c.COLP))
      .Set("COLR", Numbers(c.COLR))
      .Set("PreferedDialtones", Numbers(c.PreferedDialtones))
      .Set("RingCircuit", Numbers(c.RingCircuit));
}

Json Charges(const ChargesRecord& c) {
  // The limits are floating-point values and get a loop of their own, because Numbers would turn
  // 12.5 into 12.
  Json limits = Json::Array();
  for (double l : c.Limit) limits.Push(Json(l));
  return Json::Object()
      .Set("ChargeUnit", static_cast<double>(c.ChargeUnit))
      .Set("Limit", limits)
      .Set("ChargeAccount", Numbers(c.ChargeAccount))
      .Set("ChargeDuration", Numbers(c.ChargeDuration));
}

Json Files(const FilesRecord& f) {
  return Json::Object()
      .Set("Configuration", f.Configuration)
      .Set("AddressFile", f.AddressFile)
      .Set("ChargeExportFile", f.ChargeExportFile)
      .Set("ChargeFile", f.ChargeFile)
      .Set("LcrFile", f.LcrFile)
      .Set("HotDialFile", f.HotDialFile)
      .Set("IncomingCallFile", f.IncomingCallFile)
      .Set("ProtocolFile", f.ProtocolFile)
      .Set("UpdateFile", f.UpdateFile)
      .Set("HolidayFile", f.HolidayFile)
      .Set("Wave1", f.Wave1)
      .Set("Wave2", f.Wave2)
      .Set("MOH1", f.MOH1)
      .Set("MOH2", f.MOH2);
}

// The table becomes an array of rows, one per extension, each with one text per slot, so
// MsnTable[e][slot] in the output matches Cell(e, slot). Empty cells stay in as empty strings to
// keep the positions.
Json Msn(const MsnRecord& m) {
  Json table = Json::Array();
  for (int e = 0; e < kExtensions; ++e) {
    Json cells = Json::Array();
    for (int slot = 0; slot < MsnRecord::kSlots; ++slot) {
      // A cell is a raw byte field, so it is read with its size as the limit instead of relying on
      // a terminator.
      cells.Push(Json(FieldText(m.Cell(e, slot), MsnRecord::kCellSize)));
    }
    table.Push(cells);
  }
  return Json::Object()
      .Set("MSN", Array(m.MSN))
      .Set("MsnTable", table)
      .Set("FurtherTexts", Array(m.FurtherTexts));
}

// Types are numbers and go through Numbers, telephone numbers are texts and go through Array. Both
// keep the order, so entries with the same index can be matched in the output.
Json Diversion(const DiversionRecord& d) {
  return Json::Object()
      .Set("DivertType", Numbers(d.DivertType))
      .Set("DivertNumber", Array(d.DivertNumber))
      .Set("ExtDivertType", Numbers(d.ExtDivertType))
      .Set("ExtDivertNumber", Array(d.ExtDivertNumber))
      .Set("ExtServedNumber", Array(d.ExtServedNumber))
      .Set("MRUDivertNumber", Array(d.MRUDivertNumber));
}

Json CtrlMisc(const CtrlMiscRecord& c) {
  return Json::Object()
      .Set("CallWaitingToneType", Numbers(c.CallWaitingToneType))
      .Set("RingSignalType", Numbers(c.RingSignalType))
      .Set("FlashType", Numbers(c.FlashType))
      .Set("CIPMask", Numbers(c.CIPMask))
      .Set("CIPValue", Numbers(c.CIPValue))
      .Set("RingAllowed", Numbers(c.RingAllowed))
      .Set("RingLockTime", Numbers(c.RingLockTime))
      .Set("MiscSwitch1", Numbers(c.MiscSwitch1))
      .Set("MiscSwitch2", Numbers(c.MiscSwitch2))
      .Set("TimeSyncNumber", c.TimeSyncNumber);
}

// The blocks are raw bytes whose fields are found by the offsets in ProviderRecord; the other
// members are arrays that can be converted directly.
Json Provider(const ProviderRecord& p) {
  using P = ProviderRecord;
  Json blocks = Json::Array();
  for (const auto& block : p.Blocks) {
    Json cells = Json::Array();
    for (int c = 0; c < P::kCells; ++c) {
      // Cells lie one behind the other, so cell 2 starts 2 * kCellSize bytes after kCellsOffset.
      // The size limit keeps a full cell from taking in the text of the next one.
      cells.Push(Json(FieldText(&block[P::kCellsOffset + c * P::kCellSize], P::kCellSize)));
    }
    // The area, the cells and the name are decoded as texts, while the reserved byte is passed on
    // as it is stored.
    blocks.Push(Json::Object()
                    .Set("area", FieldText(&block[P::kAreaOffset], P::kAreaSize))
                    .Set("cells", cells)
                    .Set("name", FieldText(&block[P::kNameOffset], P::kNameSize))
                    .Set("reserved", block[P::kReservedOffset]));
  }
  return Json::Object()
      .Set("Words", Numbers(p.Words))
      .Set("Blocks", blocks)
      .Set("List1", Array(p.List1))
      .Set("List2", Array(p.List2))
      .Set("List3", Array(p.List3))
      .Set("List4", Array(p.List4))
      .Set("List5", Array(p.List5))
      .Set("Table", Numbers(p.Table));
}

Json Version(const VersionRecord& v) {
  return Json::Object()
      .Set("Controller", v.Controller)
      .Set("LastUpdate", v.LastUpdate)
      .Set("UpdateType", v.UpdateType)
      .Set("Version", v.Version)
      .Set("VersionDate", v.VersionDate);
}

// Each zone becomes an object of its own, with its prefixes and their names as two arrays in
// stored order.
Json Restrictions(const RestrictionZoneRecord& r) {
  Json zones = Json::Array();
  for (const auto& z : r.Zones) {
    zones.Push(Json::Object()
                   .Set("Name", z.Name)
                   .Set("Prefixes", Array(z.Prefixes))
                   .Set("PrefixNames", Array(z.PrefixNames)));
  }
  return Json::Object().Set("Words", Numbers(r.Words)).Set("Zones", zones);
}

// Reads the whole file, parses it into a settings object and converts that record by record. The
// JSON is printed only after parsing has succeeded, so a bad file leaves standard output empty.
// Both failures return the usage status.
int Dump(const std::string& path) {
  std::string bytes;
  // The result is an errno value, 0 for success, and so can be given to strerror.
  int err = ReadWholeFile(path, &bytes);
  if (err != 0) {
    return UsageError("settings: cannot read " + path + ": " + std::strerror(err));
  }
  // This object only receives the parsed records; nothing here writes it back.
  CSettings s(std::string(), nullptr);
  uint32_t version = 0;
  std::string error;
  if (!ParseSettingsFile(bytes, &s, &version, &error)) {
    return UsageError("settings: " + path + " is not a settings file: " + error);
  }
  // SettingsFormatVersion is the number the parser reports for the file itself. It is separate
  // from the "Version" object further down, which is one of the records.
  Json out = Json::Object()
                 .Set("SettingsFormatVersion", version)
                 .Set("General", General(s.General))
                 .Set("CtrlGeneral", CtrlGeneral(s.CtrlGeneral))
                 .Set("Charges", Charges(s.Charges))
                 .Set("Files", Files(s.Files))
                 .Set("MSN", Msn(s.Msn))
                 .Set("Diversion", Diversion(s.Diversion))
                 .Set("CtrlMisc", CtrlMisc(s.CtrlMisc))
                 .Set("Provider", Provider(s.Provider))
                 .Set("Version", Version(s.Version))
                 .Set("Restrictions", Restrictions(s.Restrictions));
  std::printf("%s\n", out.Pretty().c_str());
  return kExitOk;
}

// Apart from the path no field is set here, so what is written are the values the constructor
// chose, given the country code of this system.
int Defaults(const std::string& path) {
  CSystemEnvironment env;
  CSettings s(env.CountryCodeText(), nullptr);
  // SchreibeDatei takes no argument; the target path is handed over in this field, which must
  // therefore be set before the call.
  s.Files.Configuration = path;
  s.SetzeGeaendert();
  if (!s.SchreibeDatei()) {
    std::fprintf(stderr, "nbctl: settings: cannot write %s\n", path.c_str());
    return kExitFailed;
  }
  return kExitOk;
}

// Both commands need exactly one file name. A missing name, an extra word or an unknown command
// all end in the usage message.
int RunSettings(const Args& args) {
  if (args.words.size() == 2 && args.words[0] == "dump") return Dump(args.words[1]);
  if (args.words.size() == 2 && args.words[0] == "defaults") return Defaults(args.words[1]);
  return UsageError("usage: nbctl settings dump FILE.nbd | settings defaults OUT.nbd");
}

}  // namespace

NB_NBCTL_VERB(settings, "settings dump FILE.nbd | settings defaults OUT.nbd", RunSettings);

}  // namespace nb::tool
