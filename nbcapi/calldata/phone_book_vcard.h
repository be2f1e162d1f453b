// The phone book as vCards (RFC 2426 vCard 3.0 and RFC 6350 vCard 4.0; the
// quoted-printable texts of vCard 2.1 read too), UTF-8.
//
//   BEGIN:VCARD
//   VERSION:3.0
//   FN:Meier\, Hans
//   N:Meier\, Hans;;;;
//   TEL;TYPE=VOICE:0301234567
//   END:VCARD
//
// Reading unfolds continued lines (a line break followed by a blank or tab),
// skips a byte order mark, takes CR LF, LF or CR as line ends and ignores
// group prefixes ("item1.TEL") and properties other than FN, N, ORG and TEL.
// The contact's name is FN, else N as "given family", else ORG. Each TEL
// gives one entry: the preferred one (TYPE=pref or PREF=1), else the first,
// carries the name itself; the others the name followed by their type in
// brackets ("Meier (cell)"), or by their place ("Meier (2)") when they have
// none. "tel:" URIs (vCard 4.0) give the number without their parameters. A
// contact without TEL gives one entry without a number. Pure functions: any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "nbcapi/calldata/phone_book_entry.h"

namespace nb {

// False, with the reason in *error, when a text that is not empty holds no
// BEGIN:VCARD.
bool ReadPhoneBookVcard(std::string_view text, std::vector<PhoneBookEntry>* entries,
                        std::string* error);

// One vCard 3.0 per entry (FN, N and, unless empty, TEL;TYPE=VOICE), lines ending in CR LF
// and folded after 75 bytes, never inside a character.
std::string WritePhoneBookVcard(const std::vector<PhoneBookEntry>& entries);

}  // namespace nb
