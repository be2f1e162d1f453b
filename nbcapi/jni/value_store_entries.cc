/*
 * Reads and writes single registry values for the Java program and brings the device and the
 * stored data back to the factory state. The value functions check the registry store first, then
 * section and name, so the first problem found decides the code returned. Writes to the charges
 * section also refresh the settings object, which holds its own copy. The factory reset clears the
 * user tree first and then lets the settings write their defaults into it.
 */
#include "nbcapi/jni/value_store_entries.h"

#include <strings.h>

#include <cstdio>

#include "nbcapi/jni/library_state.h"
#include "nbcapi/jni/registry_entries.h"

namespace nb {

// An empty value is refused with -3, so a text cannot be blanked through this call.
int SpeichereNbString(bool user, const std::string& section, const std::string& name,
                      const std::string& value) {
  NbLog("Java_NbCapi_SpeichereNbString()");
  CRegistryStore* registry = Library().registry();
  if (registry == nullptr) return kEntryNotInitialised;
  if (section.empty()) return -1;
  if (name.empty()) return -2;
  if (value.empty()) return -3;
  return static_cast<int>(user ? registry->WriteText(section, name, value)
                               : registry->WriteMachineText(section, name, value));
}

int SpeichereNbInt(bool user, const std::string& section, const std::string& name,
                   int32_t value) {
  NbLog("Java_NbCapi_SpeichereNbInt()");
  CRegistryStore* registry = Library().registry();
  if (registry == nullptr) return kEntryNotInitialised;
  if (section.empty()) return -1;
  if (name.empty()) return -2;
  // The cast keeps the bit pattern: -1 is stored as 0xFFFFFFFF, and LeseNbInt casts it back to -1.
  uint32_t dword = static_cast<uint32_t>(value);
  long code = user ? registry->WriteDword(section, name, dword)
                   : registry->WriteMachineDword(section, name, dword);
  // The charge unit and limits the configurator writes here are also fields
  // of the settings store, which writes its copy over them at exit.
  CSettings* settings = Library().settings();
  // Only a successful write to the per-user root matters here; the section name matches in upper
  // or lower case alike.
  if (user && code == kRegOk && settings != nullptr &&
      strcasecmp(section.c_str(), ChargesRecord::kSection) == 0) {
    settings->LeseCharges();
  }
  return static_cast<int>(code);
}

int32_t LeseNbInt(bool user, const std::string& section, const std::string& name) {
  NbLog("Java_NbCapi_LeseNbInt()");
  CRegistryStore* registry = Library().registry();
  if (registry == nullptr) return kEntryNotInitialised;
  if (section.empty()) return -1;
  if (name.empty()) return -2;
  uint32_t value = 0;
  long code = user ? registry->ReadDword(section, name, &value)
                   : registry->ReadMachineDword(section, name, &value);
  // A stored 0xFFFFFFFF gives -1 as well, the same result as a failed read.
  return code == kRegOk ? static_cast<int32_t>(value) : -1;
}

int LeseNbString(bool user) {
  CRegistryStore* registry = Library().registry();
  if (registry == nullptr) return kEntryNotInitialised;
  NbLog("Java_NbCapi_LeseNbString() aus (%s)", registry->BaseKey().c_str());
  std::string text;
  long code = user ? registry->ReadText("Files", "UpdateFile", &text)
                   : registry->ReadMachineText("Files", "UpdateFile", &text);
  NbLog("Wert aus Registry (%s)", text.c_str());
  return static_cast<int>(code);
}

// Extensions are numbered from 1, and a count of 0 writes nothing.
void ResetTerminalTypes(int count) {
  for (int n = 1; n <= count; ++n) {
    WriteUserDword("CtrlGeneral", IndexedName("GeraeteTyp%d", n), 0);
    WriteUserDword("CtrlGeneral", IndexedName("GeraeteTypN%d", n), 5);
    NbLog("SetEndGeraeteTyp() Typ = %ld, TypN = %ld", 0L, 5L);
  }
}

int WerksEinstellungen() {
  NbLog("Java_NbCapi_WerksEinstellungen()");
  LibraryState& library = Library();
  CRegistryStore* registry = library.registry();
  if (library.port() == nullptr || registry == nullptr) return kEntryNotInitialised;

  // The PC side is reset even when the device refused; the caller learns it.
  const bool device_reset = library.port()->SaveSettings(2);
  // The lists are optional: one that does not exist is skipped, and the reset goes on.
  if (library.calls() != nullptr) library.calls()->DeleteAll();
  if (library.charges() != nullptr) library.charges()->DeleteAll();

  std::string lcr_file;
  registry->ReadMachineText("Files", "LcrFile", &lcr_file);
  // Removes the LCR source under the machine-wide path, the value SetExternSperre stores after a
  // successful compile. An empty path removes nothing.
  if (!lcr_file.empty()) std::remove(lcr_file.c_str());

  // Has to come before the writes below, which would otherwise be deleted with the tree. The MSN
  // entries are then created again as empty texts, numbered from MSN00.
  registry->DeleteUserTree();
  for (int i = 0; i < kMsnListSize; ++i) WriteUserText("MSN", IndexedName("MSN%02d", i), "");
  ResetTerminalTypes(library.extensions());

  // Defaults must be set before the write, or the old values held in memory would go back into the
  // emptied tree.
  if (library.settings() != nullptr) {
    library.settings()->SetzeStandardwerte();
    library.settings()->SchreibeRegistry();
  }
  return device_reset ? 0 : -1;
}

}  // namespace nb
