/*
 * Moves the MSN list, the extension names and the terminal types between plain arrays and registry
 * values whose names carry an index. The six entry points log their call, then stop with
 * kEntryNotInitialised unless the settings object and the registry store both exist. The getters
 * read the registry and not the settings object, so a setter has to write the registry for its
 * change to be seen. The MSN and name setters update the settings object as well; terminal types
 * go to the registry alone.
 */
#include "nbcapi/jni/registry_entries.h"

#include <cstdio>

#include "nbcapi/jni/diversion_entries.h"
#include "nbcapi/jni/library_state.h"

namespace nb {
namespace {

// Without an environment object, as before InitPort or after Exit, the answer is no and the
// helpers below write the per-user value alone.
bool MachineWideAllowed() {
  CSystemEnvironment* environment = Library().environment();
  return environment != nullptr && environment->MachineWidePermission();
}

// The settings pointer is what makes this false again after Exit: registry() keeps returning the
// store once InitPort has run.
bool Ready() { return Library().settings() != nullptr && Library().registry() != nullptr; }

}  // namespace

// The format must hold exactly one int conversion. "MSN%02d" with 7 gives "MSN07"; a result longer
// than 31 characters would be cut.
std::string IndexedName(const char* format, int index) {
  char name[32];
  std::snprintf(name, sizeof name, format, index);
  return name;
}

long WriteUserText(const std::string& section, const std::string& name, const std::string& text) {
  CRegistryStore& registry = RegistryStore();
  // The machine-wide code is dropped, so a failed write there does not show in the result.
  if (MachineWideAllowed()) registry.WriteMachineText(section, name, text);
  return registry.WriteText(section, name, text);
}

long WriteUserDword(const std::string& section, const std::string& name, uint32_t value) {
  CRegistryStore& registry = RegistryStore();
  if (MachineWideAllowed()) registry.WriteMachineDword(section, name, value);
  return registry.WriteDword(section, name, value);
}

int GetAlleMsn(std::array<std::string, kMsnListSize>* msns) {
  NbLog("Java_NbCapi_GetAlleMsn()");
  if (!Ready()) return kEntryNotInitialised;
  if (Library().detection_active) {
    *msns = DetectedMsns();
    return 0;
  }
  long sum = 0;
  for (int i = 0; i < kMsnListSize; ++i) {
    // A new string each round keeps the previous entry's text out of this one when a value cannot
    // be read.
    std::string text;
    sum += RegistryStore().ReadText("MSN", IndexedName("MSN%02d", i), &text);
    (*msns)[static_cast<size_t>(i)] = text;
  }
  return static_cast<int>(sum);
}

int SetAlleMsn(const std::vector<std::string>& msns) {
  NbLog("Java_NbCapi_SetAlleMsn()");
  if (!Ready()) return kEntryNotInitialised;
  long last = 0;
  for (int i = 0; i < kMsnListSize; ++i) {
    // Short input still overwrites the whole list: with three elements, MSN03 to MSN09 are written
    // as empty texts, so no old number stays behind.
    std::string text = static_cast<size_t>(i) < msns.size() ? msns[static_cast<size_t>(i)] : "";
    last = WriteUserText("MSN", IndexedName("MSN%02d", i), text);
    Library().settings()->Msn.MSN[static_cast<size_t>(i)] = text;
  }
  return static_cast<int>(last);
}

int GetAnschlussBezeichnung(std::array<std::string, 4>* names) {
  NbLog("Java_NbCapi_GetAnschlussBezeichnung()");
  if (!Ready()) return kEntryNotInitialised;
  // The count is 2 or 4, so the index stays inside the array of four; with 2, the last two
  // elements are left as the caller passed them. The read codes are not collected, so a missing
  // name does not change the result.
  for (int n = 0; n < Library().extensions(); ++n) {
    std::string text;
    RegistryStore().ReadText("General", IndexedName("IntGvName%d", n), &text);
    (*names)[static_cast<size_t>(n)] = text;
  }
  return 0;
}

int SetAnschlussBezeichnung(const std::vector<std::string>& names) {
  NbLog("Java_NbCapi_SetAnschlussBezeichnung()");
  if (!Ready()) return kEntryNotInitialised;
  CSettings* settings = Library().settings();
  long sum = 0;
  for (int n = 0; n < Library().extensions(); ++n) {
    std::string text = static_cast<size_t>(n) < names.size() ? names[static_cast<size_t>(n)] : "";
    std::string value_name = IndexedName("IntGvName%d", n);
    // Names go straight to the per-user value, without the machine-wide copy that WriteUserText
    // may add.
    sum += RegistryStore().WriteText("General", value_name, text);
    settings->General.IntGvName[static_cast<size_t>(n)] = text;
    NbLog("%s: %s", value_name.c_str(), text.c_str());
  }
  settings->SetzeGeaendert();
  return static_cast<int>(sum);
}

int GetEndGeraeteTyp(std::array<int32_t, 4>* types, std::array<int32_t, 4>* types_n) {
  NbLog("Java_NbCapi_GetEndGeraeteTyp()");
  if (!Ready()) return kEntryNotInitialised;
  CRegistryStore& registry = RegistryStore();
  // Value names count from 1 and the arrays from 0: GeraeteTyp1 belongs to element 0.
  for (int n = 1; n <= Library().extensions(); ++n) {
    // The per-user value wins; a machine-wide one is the default beneath it.
    // (Reading only where both exist would never return what the user wrote,
    // since machine-wide values are not written here.)
    uint32_t type = 0;
    bool have_type = registry.ReadMachineDword("CtrlGeneral", IndexedName("GeraeteTyp%d", n), &type) == kRegOk;
    // Both reads share one variable, so the order decides: machine-wide 3 and per-user 7 give 7,
    // machine-wide 3 alone stays 3. The |= always performs the second read; a short-circuiting ||
    // would skip the per-user value whenever a machine-wide one exists.
    have_type |= registry.ReadDword("CtrlGeneral", IndexedName("GeraeteTyp%d", n), &type) == kRegOk;
    uint32_t type_n = 5;
    bool have_n = registry.ReadMachineDword("CtrlGeneral", IndexedName("GeraeteTypN%d", n), &type_n) == kRegOk;
    have_n |= registry.ReadDword("CtrlGeneral", IndexedName("GeraeteTypN%d", n), &type_n) == kRegOk;
    (*types)[static_cast<size_t>(n - 1)] = have_type ? static_cast<int32_t>(type) : 0;
    (*types_n)[static_cast<size_t>(n - 1)] = have_n ? static_cast<int32_t>(type_n) : 5;
    NbLog("EndgeräteTyp an NS%ld ist %ld", static_cast<long>(n),
          static_cast<long>((*types)[static_cast<size_t>(n - 1)]));
    NbLog("EndgeräteTyp an NS%ld ist %ld", static_cast<long>(n),
          static_cast<long>((*types_n)[static_cast<size_t>(n - 1)]));
  }
  return 0;
}

int SetEndGeraeteTyp(const std::vector<int32_t>& types, const std::vector<int32_t>& types_n) {
  NbLog("Java_NbCapi_SetEndGeraeteTyp()");
  if (!Ready()) return kEntryNotInitialised;
  // Both arrays are checked before the first write, so a refused call leaves the registry
  // unchanged.
  if (types.empty()) return -1;
  NbLog("1.tes Feld");
  if (types_n.empty()) return -2;
  NbLog("2.tes Feld");
  long sum = 0;
  for (int n = 1; n <= Library().extensions(); ++n) {
    size_t i = static_cast<size_t>(n - 1);
    // Elements beyond a short array are written as 0: one type with two extensions sets
    // GeraeteTyp2 to 0.
    int32_t type = i < types.size() ? types[i] : 0;
    int32_t type_n = i < types_n.size() ? types_n[i] : 0;
    // The cast keeps the bits of a negative number: -1 is stored as 0xFFFFFFFF, and the cast back
    // in GetEndGeraeteTyp gives -1 again.
    sum += WriteUserDword("CtrlGeneral", IndexedName("GeraeteTyp%d", n), static_cast<uint32_t>(type));
    sum += WriteUserDword("CtrlGeneral", IndexedName("GeraeteTypN%d", n), static_cast<uint32_t>(type_n));
    NbLog("SetEndGeraeteTyp() Typ = %ld, TypN = %ld", static_cast<long>(type), static_cast<long>(type_n));
  }
  return static_cast<int>(sum);
}

}  // namespace nb
