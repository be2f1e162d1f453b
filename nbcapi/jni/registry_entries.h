// The configuration entry points that live only in the registry and the
// settings store, without JNI: the line's MSN list, the extension names and
// the terminal types. Texts are UTF-8; arrays are the Java arrays' contents.
//
// Every function needs the global state of InitPort and returns
// kEntryNotInitialised without it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace nb {

inline constexpr int kMsnListSize = 10;

// The ten MSNs: while MSN detection runs, the MSNs served of the collected
// external diversions; otherwise the per-user "MSN"\"MSN%02d" values (empty
// when missing). Result: the sum of the ten read codes (0 while detecting).
int GetAlleMsn(std::array<std::string, kMsnListSize>* msns);
// Writes "MSN%02d" 0 to 9 (missing elements as empty texts) and the store's
// MSN list. Result: the code of the last per-user write.
int SetAlleMsn(const std::vector<std::string>& msns);

// "General"\"IntGvName%d" of extensions 0 to 3 (only the first N are used by
// the caller); 0.
int GetAnschlussBezeichnung(std::array<std::string, 4>* names);
// Writes the names of extensions 0 to N-1 (empty beyond the array) to the
// registry and the store, marks the store modified; the sum of the codes.
int SetAnschlussBezeichnung(const std::vector<std::string>& names);

// The types and second numbers of extensions 1 to N. A per-user value is used
// when it can be read, else a machine-wide one, else type 0 and number 5.
// Result 0.
int GetEndGeraeteTyp(std::array<int32_t, 4>* types, std::array<int32_t, 4>* types_n);
// Writes both values of extensions 1 to N (`types` and `types_n` hold the
// array contents, at most four each). -1 for an empty first array, -2 for an
// empty second one; else the sum of the per-user write codes.
int SetEndGeraeteTyp(const std::vector<int32_t>& types, const std::vector<int32_t>& types_n);

// Writes one value per-user, and machine-wide where the system environment
// allows it; the per-user code.
long WriteUserText(const std::string& section, const std::string& name, const std::string& text);
long WriteUserDword(const std::string& section, const std::string& name, uint32_t value);

// "MSN%02d", "GeraeteTyp%d" and the like.
std::string IndexedName(const char* format, int index);

}  // namespace nb
