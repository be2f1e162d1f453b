// The address book entry points, without JNI.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace nb {

// Replaces the library's address book by a new one opened at `path`: 0
// opened, -1 not (the new object stays in the slot either way).
int AddrOpen(const std::string& path);
// Display names with telephone numbers in name order, up to max + 1 pairs:
// their number; -1 no address book; -2 not open; -3 empty; 0 for a negative
// `max`; -4 when `room` (elements of the caller's array) is below
// 2 * (max + 1), nothing delivered.
int AddrGetNameTelefon(int32_t max, int64_t room,
                       std::vector<std::pair<std::string, std::string>>* pairs);
// Adds a contact with only these two texts: CAddrBook::Add's result (0 added,
// 1 name exists: a deleted record of it is revived with these texts, a live
// one kept; 2 not open, 3 refused); -1 no address book; -2 not open;
// -3 empty name; -4 empty number.
int AddrAddNameTelefon(const std::string& name, const std::string& number);
// Renames the live contact `old_name` to `name` with the telephone number
// `number`, its other texts kept: 0 changed (a deleted record holding `name`
// is revived with the contact, CAddrBook::Change); 1 `name` belongs to
// another live contact; 3 refused; 4 no live contact `old_name`; -1, -2 as
// above; -3 an empty name (old or new); -4 an empty number.
int AddrSetNameTelefon(const std::string& old_name, const std::string& name,
                       const std::string& number);
// Removes the live contact `name`: 0 removed; 3 refused; 4 no such contact; -1,
// -2 as above; -3 an empty name.
int AddrDelNameTelefon(const std::string& name);

// The display name of the contact whose telephone, mobile or fax number is
// `number` (compared by digits, the own country's "+49 30" matching "030"):
// 0 found; 1 none; -1, -2 as above; -3 an empty number.
int AddrFindName(const std::string& number, std::string* name);

// What AddrImport reports per duplicate, in this order.
inline constexpr int kAddrDuplicateTexts = 4;  // name, number, kept number, "book" or "file"

// Imports a CSV or vCard file (`format` "csv", "vcard", or empty for the
// extension's): 0 done; -1, -2 as above; -3 the file cannot be read; -4 an
// unknown format; -5 no phone book of that format; -7 the table refused an
// entry (those before it stay). *counts: added, names cut, skipped,
// duplicates (also for -7); *duplicates kAddrDuplicateTexts texts each.
int AddrImport(const std::string& path, const std::string& format, std::vector<int32_t>* counts,
               std::vector<std::string>* duplicates);
// Writes every contact's name and number into the file: their number; -1, -2
// as above; -3 the file cannot be written; -4 an unknown format.
int AddrExport(const std::string& path, const std::string& format);

}  // namespace nb
