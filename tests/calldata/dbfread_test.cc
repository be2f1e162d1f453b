// Tables written by the lists, read back by another dBASE reader (Debian's
// python3-dbfread), field for field.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "nbcapi/calldata/addr_book.h"
#include "nbcapi/calldata/charge_list.h"
#include "nbcapi/calldata/incoming_call_list.h"
#include "tests/calldata/table_test_util.h"
#include "tests/support/private_world.h"

namespace nb {
namespace {

// Every live record as one line, fields separated by '|', as dbfread reads
// them (texts decoded from CP850, numbers as integers); the first line holds
// the column names and the language byte.
std::string ReadWithDbfread(const std::string& path) {
  // The script writes UTF-8 through sys.stdout.buffer, so the result does not depend on the locale
  // Python starts in. A Python error does not get lost either: RunCommand merges standard error
  // into the returned text and appends the exit value, so the comparison fails and prints the
  // traceback.
  const char* script =
      "import sys, dbfread\n"
      "t = dbfread.DBF(sys.argv[1], encoding='cp850', char_decode_errors='strict')\n"
      "out = ['|'.join(t.field_names) + '|lang=%d' % t.header.language_driver]\n"
      "for r in t:\n"
      "    out.append('|'.join(str(v) for v in r.values()))\n"
      "sys.stdout.buffer.write(('\\n'.join(out) + '\\n').encode('utf-8'))\n";
  // The script is written again for every call. The table path stands in single quotes for the
  // shell, so it may hold blanks but no single quote.
  std::string script_path = testing::PrivateWorld::Dir("dbfread") + "/read.py";
  testing::WriteBytes(script_path, script);
  return testing::RunCommand("/usr/bin/python3 " + script_path + " '" + path + "'");
}

// The list stays open while the other reader looks at the file, so this also requires that Add and
// Delete have brought their changes into the file by the time they return.
TEST(DbfreadTest, ReadsTheIncomingCallTable) {
  std::string path = testing::PrivateWorld::Dir("dbfread_calls") + "/Anrufe.dbf";
  CIncomingCallList list;
  ASSERT_TRUE(list.Open(path));
  CIncomingCall a;
  // The parts are year, month, day, hour, minute, second; the column holds them day first, so this
  // one becomes "03/04/2004 09/05/07".
  a.time = {2004, 4, 3, 9, 5, 7};
  a.slot = 1;
  a.number = "0301234567";
  a.entg = true;
  CIncomingCall b;
  b.time = {2026, 12, 31, 23, 59, 59};
  b.slot = 3;
  b.number = "Müller – ½";  // the dash is not in CP850: '?'
  // The copy keeps the time and slot of the first call and differs in its number alone. Added
  // between the two others it becomes record 2, so Delete(2) must take it out without disturbing
  // its neighbours.
  CIncomingCall c = a;
  c.number = "deleted later";
  ASSERT_TRUE(list.Add(a));
  ASSERT_TRUE(list.Add(c));
  ASSERT_TRUE(list.Add(b));
  ASSERT_TRUE(list.Delete(2));
  // The reader goes through the file in record order and passes over records marked deleted. A
  // flag is stored as the number 1 or 0.
  EXPECT_EQ(ReadWithDbfread(path),
            "DATUM|SLOT|NUMMER|ENTG|lang=2\n"
            "03/04/2004 09/05/07|1|0301234567|1\n"
            "31/12/2026 23/59/59|3|Müller ? ½|0\n");
}

// The time in this table has no seconds: 14:07:59 is stored as "14/07", cut and not rounded up to
// 14/08.
TEST(DbfreadTest, ReadsTheChargeTable) {
  std::string path = testing::PrivateWorld::Dir("dbfread_charges") + "/Entgelte.dbf";
  CChargeList list;
  ASSERT_TRUE(list.Open(path));
  CChargeRecord r;
  r.time = {2004, 3, 1, 14, 7, 59};
  r.slot = 2;
  r.number = "+49 (89) 1234";
  r.duration = 90061;
  r.units = 999999;
  ASSERT_TRUE(list.Add(r));
  // The record is reused with its time and slot. Zero must arrive as the number 0, not as a blank
  // column, while the empty number leaves nothing between its two bars.
  r.duration = 0;
  r.units = 0;
  r.number = "";
  ASSERT_TRUE(list.Add(r));
  EXPECT_EQ(ReadWithDbfread(path),
            "DATUM|SLOT|NUMMER|DAUER|EINH|lang=2\n"
            "2004/03/01 14/07|2|+49 (89) 1234|90061|999999\n"
            "2004/03/01 14/07|2||0|0\n");
}

// Gives each field its own value, so that two swapped columns would show up in the line read back.
TEST(DbfreadTest, ReadsTheAddressBook) {
  std::string path = testing::PrivateWorld::Dir("dbfread_addr") + "/Adressen.dbf";
  CAddrBook book;
  ASSERT_TRUE(book.Open(path));
  CAddrRecord r;
  r.display_name = "Zoë Öztürk";
  r.company = "Firma";
  r.surname = "Öztürk";
  r.first_name = "Zoë";
  r.department = "Einkauf";
  r.street = "Hauptstraße 1";
  r.postcode = "12345";
  r.town = "Köln";
  r.comment = std::string(100, 'k');  // cut to 80
  r.telephone = "0221 123";
  r.mobile = "0170 1";
  r.fax = "0221 124";
  r.transfer = "t";
  r.user = "zoe";
  r.password = "";
  r.transfer_protocol = "X";
  r.notes = "Notiz";
  r.email = "zoe@example.org";
  r.homepage = "https://example.org/";
  ASSERT_EQ(book.Add(r), CAddrBook::kAdded);
  std::string columns =
      "BEZCHNG|FIRMA|NAME|VORNAME|ABTEILUNG|STRASSE|PLZ|ORT|KOMMENT|TELEFON|MOBILFON|TELEFAX|"
      "TRANSFER|TERMINAL|BENUTZER|PASSWORT|TRANSPROT|TERMMODE|NOTIZEN|EMAIL|HOMEPAGE|lang=2\n";
  // TERMINAL and TERMMODE have no value set above and PASSWORT was given an empty one, which
  // explains the double bars: "t||zoe||X||Notiz" is TRANSFER, empty, BENUTZER, empty, TRANSPROT,
  // empty, NOTIZEN.
  EXPECT_EQ(ReadWithDbfread(path),
            columns + "Zoë Öztürk|Firma|Öztürk|Zoë|Einkauf|Hauptstraße 1|12345|Köln|" +
                std::string(80, 'k') +
                "|0221 123|0170 1|0221 124|t||zoe||X||Notiz|zoe@example.org|"
                "https://example.org/\n");
}

// A table name without an extension gets the default one: the file is
// Adressen.dbf beside Adressen.mdx, another reader opens it, and the address
// book finds it again by the same name.
TEST(DbfreadTest, AnAddressBookNamedWithoutExtensionIsADbfFile) {
  const std::string dir = testing::PrivateWorld::Dir("dbfread_addr_name");
  CAddrRecord r;
  r.display_name = "Meier";
  r.telephone = "030 1";
  {
    // The book lives in a block of its own, so it is destroyed before the files are looked at and
    // the table is opened a second time.
    CAddrBook book;
    ASSERT_TRUE(book.Open(dir + "/Adressen"));
    ASSERT_EQ(book.Add(r), CAddrBook::kAdded);
  }
  EXPECT_TRUE(std::filesystem::exists(dir + "/Adressen.dbf"));
  EXPECT_TRUE(std::filesystem::exists(dir + "/Adressen.mdx"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/Adressen"));
  const std::string read = ReadWithDbfread(dir + "/Adressen.dbf");
  // Nine bars lead from BEZCHNG, the first column, to TELEFON, the tenth, with eight empty columns
  // between them. The leading newline ties the match to the start of a record line.
  EXPECT_NE(read.find("\nMeier|||||||||030 1|"), std::string::npos) << read;

  CAddrBook again;
  ASSERT_TRUE(again.Open(dir + "/Adressen"));
  CAddrRecord got;
  EXPECT_EQ(again.First(&got), 1);
  EXPECT_EQ(got.display_name, "Meier");
  EXPECT_EQ(got.telephone, "030 1");
  EXPECT_EQ(again.Add(r), CAddrBook::kExists) << "the same table, not a new one";
}

}  // namespace
}  // namespace nb
