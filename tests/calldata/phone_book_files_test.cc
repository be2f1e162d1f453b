// The phone book's CSV and vCard readers on files as other programs write
// them, their errors, and the round trip through the writers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nbcapi/calldata/phone_book_csv.h"
#include "nbcapi/calldata/phone_book_transfer.h"
#include "nbcapi/calldata/phone_book_vcard.h"

namespace nb {

void PrintTo(const PhoneBookEntry& e, std::ostream* os) { *os << "{" << e.name << " | " << e.number << "}"; }

namespace {

using Entries = std::vector<PhoneBookEntry>;

Entries Csv(const std::string& text) {
  Entries out;
  std::string error;
  EXPECT_TRUE(ReadPhoneBookCsv(text, &out, &error)) << error;
  return out;
}
Entries Vcard(const std::string& text) {
  Entries out;
  std::string error;
  EXPECT_TRUE(ReadPhoneBookVcard(text, &out, &error)) << error;
  return out;
}

TEST(PhoneBookCsvTest, ReadsWhatSpreadsheetsAndAddressBooksWrite) {
  struct Case {
    const char* name;
    std::string text;
    Entries expected;
  } cases[] = {
      {"quoted comma, doubled quotes, CRLF",
       "Name,Number\r\n\"Meier, Hans\",0301234\r\n\"Der \"\"Chef\"\"\",\"+49 30 555\"\r\n",
       {{"Meier, Hans", "0301234"}, {"Der \"Chef\"", "+49 30 555"}}},
      {"line break inside a quoted name, LF only, no final line end",
       "Name,Number\n\"Anna\nSchmidt\",089 11\nBob,0202",
       {{"Anna Schmidt", "089 11"}, {"Bob", "0202"}}},
      {"byte order mark, UTF-8, blank lines, outer blanks",
       "\xEF\xBB\xBFName,Number\r\n\r\n  Jürgen Müller  , 0711 5 \r\n\r\n",
       {{"Jürgen Müller", "0711 5"}}},
      {"more columns, other order, other header names",
       "First Name,Phone 1 - Value,Display Name,E-mail\r\nx,0401,Karl Groß,k@example.org\r\n"
       "y,,Ohne Nummer,\r\nz,0402\r\n",
       {{"Karl Groß", "0401"}, {"Ohne Nummer", ""}, {"", "0402"}}},
      {"semicolons, as a spreadsheet writes in some languages",
       "name;TELEFON\r\n\"Meier; Hans\";0301\r\n",
       {{"Meier; Hans", "0301"}}},
      {"old Mac line ends", "Name,Number\rA,1\rB,2\r", {{"A", "1"}, {"B", "2"}}},
      {"header only", "Name,Number\r\n", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Csv(c.text), c.expected) << c.name;
}

TEST(PhoneBookCsvTest, RefusesWhatItCannotRead) {
  struct Case {
    const char* name;
    std::string text;
    const char* error;
  } cases[] = {
      {"empty", "", "the first line names no Name and Number columns"},
      {"no number column", "Name,Mail\r\nA,a@b\r\n", "the first line names no Name and Number columns"},
      {"data without header", "Meier,0301\r\n", "the first line names no Name and Number columns"},
      {"unclosed quote", "Name,Number\r\nA,1\r\n\"B,2\r\nC,3\r\n",
       "the quoted field begun in line 3 is not closed"},
  };
  for (const Case& c : cases) {
    Entries out{{"stale", "1"}};
    std::string error;
    EXPECT_FALSE(ReadPhoneBookCsv(c.text, &out, &error)) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
    EXPECT_TRUE(out.empty()) << c.name;
  }
}

TEST(PhoneBookVcardTest, ReadsWhatPhonesAndMailProgramsWrite) {
  struct Case {
    const char* name;
    std::string text;
    Entries expected;
  } cases[] = {
      {"3.0 with folded lines, several numbers, BOM, CRLF",
       "\xEF\xBB\xBF"
       "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Müller;Jürgen;;;\r\nFN:Jürgen Mül\r\n ler\r\n"
       "TEL;TYPE=WORK,VOICE:+49 30 \r\n 1234567\r\nTEL;TYPE=CELL:0171 555\r\n"
       "TEL;TYPE=HOME:030 999\r\nTEL:030 111\r\nEND:VCARD\r\n",
       {{"Jürgen Müller", "+49 30 1234567"},
        {"Jürgen Müller (cell)", "0171 555"},
        {"Jürgen Müller (home)", "030 999"},
        {"Jürgen Müller (4)", "030 111"}}},
      {"4.0 with tel: URIs, the preferred number first, quoted type list",
       "BEGIN:VCARD\nVERSION:4.0\nFN:Erika Mustermann\n"
       "TEL;VALUE=uri;TYPE=\"voice,home\":tel:+49-221-9999123\n"
       "TEL;VALUE=uri;PREF=1;TYPE=\"voice,cell\":tel:+49-170-1234;ext=5\nEND:VCARD\n",
       {{"Erika Mustermann", "+49-170-1234"}, {"Erika Mustermann (home)", "+49-221-9999123"}}},
      {"escapes, group prefixes, a tab fold, lower-case names",
       "begin:vcard\r\nversion:3.0\r\nfn:Meier\\, Hans \\; Söhne\r\nitem1.TEL;type=pref:\r\n\t0301\r\n"
       "item2.X-ABLABEL:Büro\r\nEMAIL:x@example.org\r\nend:vcard\r\n",
       {{"Meier, Hans ; Söhne", "0301"}}},
      {"2.1 quoted-printable, Latin-1 and bare types; N and ORG when FN is missing",
       "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;Hans;;;\r\n"
       "TEL;CELL:0172\r\nTEL;CELL:0173\r\nEND:VCARD\r\n"
       "BEGIN:VCARD\r\nVERSION:2.1\r\nORG;CHARSET=ISO-8859-1:B\xE4""ckerei Korn;Filiale\r\n"
       "TEL;WORK;VOICE:089 1\r\nEND:VCARD\r\n"
       "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;ENCODING=QUOTED-PRINTABLE:Sehr langer Name f=C3=BCr einen Test, =\r\n"
       "der umbricht\r\nTEL:1\r\nEND:VCARD\r\n",
       {{"Hans Müller", "0172"},
        {"Hans Müller (cell)", "0173"},
        {"Bäckerei Korn", "089 1"},
        {"Sehr langer Name für einen Test, der umbricht", "1"}}},
      {"same type twice, a contact without numbers, a missing END",
       "BEGIN:VCARD\nFN:A\nTEL;TYPE=cell:1\nTEL;TYPE=cell:2\nTEL;TYPE=cell:3\nEND:VCARD\n"
       "BEGIN:VCARD\nFN:Nur Mail\nEMAIL:a@b\nEND:VCARD\nnoise between cards\n"
       "BEGIN:VCARD\nFN:B\nTEL:4\n",
       {{"A", "1"}, {"A (cell)", "2"}, {"A (cell 2)", "3"}, {"Nur Mail", ""}, {"B", "4"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Vcard(c.text), c.expected) << c.name;
  Entries out;
  std::string error;
  EXPECT_FALSE(ReadPhoneBookVcard("Name,Number\r\nA,1\r\n", &out, &error));
  EXPECT_EQ(error, "no vCard (BEGIN:VCARD) in the file");
}

TEST(PhoneBookFilesTest, WrittenFilesReadBackTheSame) {
  const Entries entries = {
      {"Meier, Hans", "0301234"},
      {"Der \"Chef\"; sagt \\ nichts", "+49 (30) 555-1"},
      {"Jürgen Müller – Ölhandel & Söhne, Zweigstelle Nord-Ost Straße 12345", "tel:0711;x"},
      {"", "1"},
      {"Ohne Nummer", ""},
      {"€ 😀", "0"},
  };
  for (PhoneBookFormat format : {PhoneBookFormat::kCsv, PhoneBookFormat::kVcard}) {
    std::string text = WritePhoneBook(format, entries);
    Entries back;
    std::string error;
    ASSERT_TRUE(ReadPhoneBook(format, text, &back, &error)) << error;
    EXPECT_EQ(back, entries) << text;
  }
  // vCard lines are folded after 75 bytes, never inside a character, and end in CR LF.
  std::string vcard = WritePhoneBookVcard({{std::string(80, 'x') + "ö" + std::string(80, 'y'), "1"}});
  size_t start = 0;
  for (size_t end; (end = vcard.find("\r\n", start)) != std::string::npos; start = end + 2) {
    std::string line = vcard.substr(start, end - start);
    EXPECT_LE(line.size(), 75u) << line;
    EXPECT_NE(static_cast<unsigned char>(line.back()), 0xC3u) << line;
  }
  EXPECT_EQ(vcard.find('\n'), vcard.find("\r\n") + 1);
  EXPECT_EQ(WritePhoneBookCsv({{"A", "1"}}), "Name,Number\r\nA,1\r\n");
}

TEST(PhoneBookFilesTest, FormatByNameOrExtension) {
  struct Case {
    const char* path;
    bool known;
    PhoneBookFormat format;
  } cases[] = {
      {"/home/u/Kontakte.csv", true, PhoneBookFormat::kCsv},
      {"book.CSV", true, PhoneBookFormat::kCsv},
      {"all.vcf", true, PhoneBookFormat::kVcard},
      {"a.b/contacts.vcard", true, PhoneBookFormat::kVcard},
      {"a.csv/contacts", false, PhoneBookFormat::kCsv},
      {".vcf", false, PhoneBookFormat::kCsv},
      {"book.txt", false, PhoneBookFormat::kCsv},
  };
  for (const Case& c : cases) {
    PhoneBookFormat f = PhoneBookFormat::kCsv;
    EXPECT_EQ(PhoneBookFormatOfPath(c.path, &f), c.known) << c.path;
    if (c.known) EXPECT_EQ(f, c.format) << c.path;
  }
  PhoneBookFormat f;
  EXPECT_TRUE(ParsePhoneBookFormat("VCard", &f));
  EXPECT_FALSE(ParsePhoneBookFormat("ldif", &f));
}

TEST(PhoneBookFilesTest, NumbersCompareByTheirDigitsAndTheOwnCountry) {
  struct Case {
    const char* a;
    const char* b;
    const char* country;
    bool same;
  } cases[] = {
      {"0301234567", "030 123 45-67", "49", true},
      {"0301234567", "+49 30 1234567", "49", true},
      {"0301234567", "0049 (30) 1234567", "49", true},
      {"0301234567", "+49 30 1234567", "", false},  // no own country known
      {"+49301234567", "0049301234567", "", true},
      {"0301234567", "+43 30 1234567", "49", false},
      {"0301234567", "0301234568", "49", false},
      {"", "", "49", false},
      {"unbekannt", "", "49", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SameTelephoneNumber(c.a, c.b, c.country), c.same) << c.a << " / " << c.b;
  }
}

}  // namespace
}  // namespace nb
