// Importing phone book files into the address book, exporting it, and finding
// a caller's name by number.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nbcapi/calldata/addr_book.h"
#include "nbcapi/calldata/phone_book_transfer.h"
#include "tests/support/private_world.h"

namespace nb {

void PrintTo(const PhoneBookEntry& e, std::ostream* os) { *os << "{" << e.name << " | " << e.number << "}"; }

namespace {

using Entries = std::vector<PhoneBookEntry>;

std::string BookPath(const std::string& name) {
  return testing::PrivateWorld::Dir(
             std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())) +
         "/" + name;
}

TEST(PhoneBookImportTest, CutsNamesReportsDuplicatesAndSkipsWhatCannotBeStored) {
  CAddrBook book;
  ASSERT_TRUE(book.Open(BookPath("Adressen.dbf")));
  CAddrRecord kept;
  kept.display_name = "Meier";
  kept.telephone = "0301";
  ASSERT_EQ(book.Add(kept), CAddrBook::kAdded);
  // 41 characters, the last one beyond the column: cut to 40 (ä is one byte there).
  const std::string long_name = "Bäckerei Korn und Söhne, Filiale Nordost!";
  const std::string cut_name = "Bäckerei Korn und Söhne, Filiale Nordost";
  const Entries entries = {
      {"Meier", "0999"},                       // in the book already
      {long_name, "089 1"},                    // cut
      {cut_name + "?", "089 2"},               // cut to the same name: twice in the file
      {"Adler", "0302"},
      {"Adler", "0302"},                       // twice in the file, same number
      {"", "0303"},                            // no name
      {"Ohne Nummer", ""},                     // no number
      {"Zu lang", std::string(65, '1')},       // longer than the column
      {"Genau", std::string(64, '2')},
  };
  PhoneBookImport result;
  ASSERT_TRUE(ImportIntoAddrBook(&book, entries, &result));
  EXPECT_EQ(result.added, 3);
  EXPECT_EQ(result.cut, 2);
  EXPECT_EQ(result.skipped, 3);
  ASSERT_EQ(result.duplicates.size(), 3u);
  EXPECT_EQ(result.duplicates[0].name, "Meier");
  EXPECT_EQ(result.duplicates[0].number, "0999");
  EXPECT_EQ(result.duplicates[0].kept_number, "0301");
  EXPECT_TRUE(result.duplicates[0].in_book);
  EXPECT_EQ(result.duplicates[1].name, cut_name);
  EXPECT_EQ(result.duplicates[1].kept_number, "089 1");
  EXPECT_FALSE(result.duplicates[1].in_book);
  EXPECT_EQ(result.duplicates[2].name, "Adler");
  EXPECT_FALSE(result.duplicates[2].in_book);
  EXPECT_EQ(AddrBookEntries(&book), (Entries{{"Adler", "0302"},
                                             {cut_name, "089 1"},
                                             {"Genau", std::string(64, '2')},
                                             {"Meier", "0301"}}));
}

TEST(PhoneBookImportTest, ExportedFilesImportIntoAnotherBookAsTheyWere) {
  CAddrBook first;
  ASSERT_TRUE(first.Open(BookPath("first.dbf")));
  const Entries entries = {{"Müller, Jürgen", "+49 30 1234567"},
                           {"Der \"Chef\"", "0301"},
                           {"Zander; Söhne", "089 123"}};
  PhoneBookImport result;
  ASSERT_TRUE(ImportIntoAddrBook(&first, entries, &result));
  ASSERT_EQ(result.added, 3);
  Entries exported = AddrBookEntries(&first);
  for (PhoneBookFormat format : {PhoneBookFormat::kCsv, PhoneBookFormat::kVcard}) {
    CAddrBook second;
    ASSERT_TRUE(second.Open(BookPath(format == PhoneBookFormat::kCsv ? "csv.dbf" : "vcard.dbf")));
    Entries read;
    std::string error;
    ASSERT_TRUE(ReadPhoneBook(format, WritePhoneBook(format, exported), &read, &error)) << error;
    ASSERT_TRUE(ImportIntoAddrBook(&second, read, &result));
    EXPECT_EQ(result.added, 3);
    EXPECT_TRUE(result.duplicates.empty());
    EXPECT_EQ(AddrBookEntries(&second), exported);
    // Once more: every entry is a duplicate now, and nothing changes.
    ASSERT_TRUE(ImportIntoAddrBook(&second, read, &result));
    EXPECT_EQ(result.added, 0);
    EXPECT_EQ(result.duplicates.size(), 3u);
    EXPECT_EQ(AddrBookEntries(&second), exported);
  }
  CAddrBook closed;
  EXPECT_FALSE(ImportIntoAddrBook(&closed, entries, &result));
}

TEST(PhoneBookImportTest, FindsTheNameOfACallerByAnyOfItsNumbers) {
  CAddrBook book;
  ASSERT_TRUE(book.Open(BookPath("Adressen.dbf")));
  CAddrRecord r;
  r.display_name = "Erika Mustermann";
  r.telephone = "+49 221 9999123";
  r.mobile = "0170 1234";
  ASSERT_EQ(book.Add(r), CAddrBook::kAdded);
  r = CAddrRecord();
  r.display_name = "Fax only";
  r.telephone = "1";
  r.fax = "030-555";
  ASSERT_EQ(book.Add(r), CAddrBook::kAdded);
  std::string name = "untouched";
  EXPECT_TRUE(FindNameByNumber(&book, "02219999123", "49", &name));
  EXPECT_EQ(name, "Erika Mustermann");
  EXPECT_TRUE(FindNameByNumber(&book, "01701234", "49", &name));
  EXPECT_EQ(name, "Erika Mustermann");
  EXPECT_TRUE(FindNameByNumber(&book, "030555", "49", &name));
  EXPECT_EQ(name, "Fax only");
  name = "untouched";
  EXPECT_FALSE(FindNameByNumber(&book, "02219999124", "49", &name));
  EXPECT_FALSE(FindNameByNumber(&book, "", "49", &name));
  EXPECT_EQ(name, "untouched");
}

}  // namespace
}  // namespace nb
