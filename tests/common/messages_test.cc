/*
 * Covers the numbered message texts from catalog file to message box. The first group parses and
 * writes catalog text, derives the language from the locale variables and inspects the shipped
 * catalogs. The second group writes two small catalogs into a private folder, points the library
 * at it, calls ProgError or MessageText and reads what ScopedMessageCapture recorded. The chosen
 * folder and the loaded catalog outlive a single call, so the fixture sets the folder before each
 * test and resets it afterwards. A changed locale or file counts only once the folder is set
 * again.
 */
#include "nbcapi/common/messages.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "nbcapi/common/message_catalog.h"
#include "nbcapi/common/text_codec.h"
#include "tests/support/message_capture.h"
#include "tests/support/private_world.h"
#include "tests/support/scoped_env.h"

namespace nb {
namespace {

using testing::ScopedEnv;

// The numbers the library shows in a message box, with their box flags.
struct ShownNumber {
  int number;
  unsigned flags;
};
// Each number stands for two texts, the main one under the number itself and the second one 1000
// higher, for example 10101 and 11101. Numbers listed here are checked for both in the shipped
// catalogs.
const ShownNumber kBoxNumbers[] = {
    {10003, kMbIconQuestion | kMbYesNo},
    {10101, kMbIconStop},        {10103, kMbIconExclamation}, {10106, kMbIconStop},
    {10107, kMbIconStop},        {10108, kMbIconStop},        {10403, kMbIconStop},
    {10404, kMbIconStop},        {10405, kMbIconExclamation}, {10900, kMbIconExclamation},
    {10901, kMbIconExclamation}, {10903, kMbIconExclamation}, {10904, kMbIconExclamation},
    {10905, kMbIconStop},        {10950, kMbIconExclamation},
};
// The caller's placeholder for a call without a number; lands in a table column.
constexpr int kNoNumberText = 30790;
// Measured in characters, not bytes, so an umlaut takes one place.
constexpr size_t kNoNumberColumn = 30;

// NextUtf8 moves pos on by itself, so the loop header only counts. "a" followed by a two-byte
// umlaut gives 2, although size() is 3.
size_t CodePoints(const std::string& utf8) {
  size_t n = 0;
  for (size_t pos = 0; pos < utf8.size(); ++n) NextUtf8(utf8, &pos);
  return n;
}

// Binary mode keeps the bytes as given. The temporary stream is closed at the end of the
// statement, so the file is complete when the function returns.
void WriteFile(const std::string& path, const std::string& contents) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
}

TEST(MessageCatalogTest, ParsesEntriesAndReportsEveryBadLine) {
  // The byte order mark has to be skipped, or the first line would not begin with "#" and would
  // count as an error. The literal is split before "ch" because a hex escape would otherwise take
  // the "c" as another digit.
  const std::string text =
      "\xEF\xBB\xBF# comment\n"                     // 1
      "10003\tMain text\r\n"                       // 2: CR LF is fine
      "\n"                                         // 3
      "11003\tLine one\\nLine two \\\\ \\t end\n"  // 4
      "10101 no tab here\n"                        // 5
      "1o101\tbad digits\n"                        // 6
      "\tno number\n"                              // 7
      "1234567890\tten digits\n"                   // 8
      "10102\tbad \\x escape\n"                    // 9
      "10104\tends in a backslash\\\n"             // 10
      "10105\t\n"                                  // 11: empty text
      "10003\tsecond time\n"                       // 12
      "10106\tbroken \xC3 utf-8\n"                 // 13
      "10107\tKein Gespr\xC3\xA4" "ch\n"           // 14
      "30790\tlast line without LF";               // 15
  std::vector<std::string> errors;
  MessageCatalog catalog = ParseMessageCatalog(text, &errors);
  // Number 10003 keeps its first text; the later line with the same number is reported and
  // dropped.
  EXPECT_EQ(catalog, (MessageCatalog{
                         {10003, "Main text"},
                         {11003, "Line one\nLine two \\ \t end"},
                         {10107, "Kein Gespr\xC3\xA4" "ch"},
                         {30790, "last line without LF"},
                     }));
  std::vector<std::string> lines;
  // Keeps only the part before the colon, so the test fixes the order and line of each error but
  // not its wording.
  for (const std::string& e : errors) lines.push_back(e.substr(0, e.find(':')));
  EXPECT_EQ(lines, (std::vector<std::string>{"line 5", "line 6", "line 7", "line 8", "line 9",
                                             "line 10", "line 11", "line 12", "line 13"}));
}

TEST(MessageCatalogTest, WrittenCatalogsReadBackUnchanged) {
  // The texts hold what the file format uses itself: line breaks, tabs, backslashes and "#". A CR
  // at the end is the delicate one, since the reader drops a CR before the line feed, so the
  // writer cannot print it raw. 999999999 has nine digits; ten are refused.
  const MessageCatalog catalog = {
      {0, "zero"},
      {10003, "Zeile 1\nZeile 2"},
      {11003, "tab\there, backslash \\ and \\n literally"},
      {12000, "ends in CR\r"},
      {13000, "\r\n\t\\"},
      {30790, "Rufnummer unbekannt \xE2\x80\x93 \xF0\x9F\x93\x9E"},
      {999999999, "# not a comment inside a text"},
  };
  std::vector<std::string> errors;
  EXPECT_EQ(ParseMessageCatalog(FormatMessageCatalog(catalog), &errors), catalog);
  // The message after a gtest check is evaluated only when the check fails, so errors[0] is not
  // touched while the list is empty.
  EXPECT_TRUE(errors.empty()) << errors[0];
}

TEST(MessageCatalogTest, GarbageNeverCrashesAndYieldsOnlyWellFormedEntries) {
  std::string garbage;
  // The bytes come from a formula rather than a random source, so a failure can be repeated. For i
  // = 1 the sum is 7919, whose low byte is 0xEF.
  for (int i = 0; i < 4096; ++i) garbage.push_back(static_cast<char>((i * 7919 + i / 13) & 0xFF));
  // The leading line feed ends whatever partial line the garbage leaves, so entry 42 starts on a
  // line of its own.
  garbage += "\n42\tok\n";
  MessageCatalog catalog = ParseMessageCatalog(garbage);
  EXPECT_EQ(catalog.at(42), "ok");
  for (const auto& [number, text] : catalog) {
    EXPECT_FALSE(text.empty()) << number;
    EXPECT_EQ(text.find('\n'), std::string::npos) << number;  // no raw LF survives in a text
  }
}

// LC_ALL outranks LC_MESSAGES, which outranks LANG, and an empty value is passed over like an
// unset one. The first value found decides alone: LC_MESSAGES "C" gives English even though LANG
// is German. Only the language part matters, so "de_DE@euro" is German and "dk_DK" is not.
TEST(MessageCatalogTest, LanguageFollowsTheLocaleForMessages) {
  struct Case {
    const char* lc_all;
    const char* lc_messages;
    const char* lang;
    MessageLanguage expected;
  } cases[] = {
      {nullptr, nullptr, nullptr, MessageLanguage::kEnglish},
      {nullptr, nullptr, "de_DE.UTF-8", MessageLanguage::kGerman},
      {nullptr, nullptr, "de", MessageLanguage::kGerman},
      {nullptr, nullptr, "en_US.UTF-8", MessageLanguage::kEnglish},
      {nullptr, "de_AT.UTF-8", "en_GB.UTF-8", MessageLanguage::kGerman},
      {nullptr, "C", "de_DE.UTF-8", MessageLanguage::kEnglish},
      {"", "", "de_CH.UTF-8", MessageLanguage::kGerman},
      {"C.UTF-8", "de_DE.UTF-8", "de_DE.UTF-8", MessageLanguage::kEnglish},
      {"de_DE@euro", nullptr, "fr_FR", MessageLanguage::kGerman},
      {nullptr, nullptr, "dk_DK", MessageLanguage::kEnglish},
  };
  for (const Case& c : cases) {
    ScopedEnv a("LC_ALL", c.lc_all), m("LC_MESSAGES", c.lc_messages), l("LANG", c.lang);
    EXPECT_EQ(LanguageOfLocale(), c.expected)
        << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_messages ? c.lc_messages : "-") << " "
        << (c.lang ? c.lang : "-");
  }
}

TEST(MessageCatalogTest, ShippedCatalogsHaveBothTextsForEveryShownNumber) {
  for (MessageLanguage language : {MessageLanguage::kGerman, MessageLanguage::kEnglish}) {
    const char* name = CatalogFileName(language);
    MessageCatalog catalog;
    std::string path;
    std::vector<std::string> errors;
    ASSERT_TRUE(LoadMessageCatalog(language, &catalog, &path, &errors)) << name;
    EXPECT_TRUE(errors.empty()) << name << ": " << (errors.empty() ? "" : errors[0]);
    for (const ShownNumber& n : kBoxNumbers) {
      // operator[] adds an empty text for a missing number, so missing and empty entries fail
      // alike.
      EXPECT_FALSE(catalog[n.number].empty()) << name << " main text " << n.number;
      EXPECT_FALSE(catalog[n.number + 1000].empty()) << name << " second text " << n.number;
    }
    // Stops here when the text is missing, because an empty one would pass the width check below.
    ASSERT_FALSE(catalog[kNoNumberText].empty()) << name;
    EXPECT_LE(CodePoints(catalog[kNoNumberText]), kNoNumberColumn) << name;
  }
}

TEST(MessageCatalogTest, GermanAndEnglishCatalogsAreTranslationsNotCopies) {
  MessageCatalog de, en;
  std::string path;
  ASSERT_TRUE(LoadMessageCatalog(MessageLanguage::kGerman, &de, &path, nullptr));
  ASSERT_TRUE(LoadMessageCatalog(MessageLanguage::kEnglish, &en, &path, nullptr));
  for (const auto& [number, text] : de) {
    EXPECT_EQ(en.count(number), 1u) << number << " has no English text";
    EXPECT_NE(en[number], text) << number;
  }
  // The loop has looked for each German number in the English catalog, so equal sizes rule out an
  // English number without a German text.
  EXPECT_EQ(de.size(), en.size());
}

// The small catalogs hold one case each: 10003 with both texts, 20000 without a second text, 22000
// as a second text whose main text is absent, and 30790 in German only. The environment members
// are constructed before SetUp runs, so the German locale is already in place when the folder is
// set.
class ProgErrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::PrivateWorld::Dir("catalogs");
    WriteFile(dir_ + "/messages.de.txt",
              "10003\tAnlage nicht gefunden.\n"
              "11003\tNochmals suchen?\n"
              "20000\tNur ein Haupttext\n"
              "22000\tZweittext ohne Haupttext\n"
              "30790\tKeine Nummer\n");
    WriteFile(dir_ + "/messages.en.txt",
              "10003\tSystem not found.\n"
              "11003\tSearch again?\n");
    internal::SetCatalogFolderForTesting(dir_);
  }
  // Later tests in the same process must not keep pointing at this folder.
  void TearDown() override { internal::SetCatalogFolderForTesting(""); }

  std::string dir_;
  // The two variables that outrank LANG are given no value, so the language set below decides
  // whatever the caller's environment holds.
  ScopedEnv lc_all_{"LC_ALL", nullptr};
  ScopedEnv lc_messages_{"LC_MESSAGES", nullptr};
  ScopedEnv lang_{"LANG", "de_DE.UTF-8"};
};

TEST_F(ProgErrorTest, ShowsMainAndSecondTextAndReturnsTheAnswer) {
  struct Case {
    std::vector<int> answers;
    int expected;
  } cases[] = {{{kIdYes}, kIdYes}, {{kIdNo}, kIdNo}};
  for (const Case& c : cases) {
    // The capture answers in place of a user, so ProgError has to hand back exactly the scripted
    // button.
    testing::ScopedMessageCapture shown(c.answers);
    EXPECT_EQ(ProgError(10003, kMbIconQuestion, kMbYesNo), c.expected);
    std::vector<ShownMessage> m = shown.Messages();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].number, 10003);
    EXPECT_EQ(m[0].caption, kMessageCaption);
    EXPECT_EQ(m[0].text, "Anlage nicht gefunden.\n\nNochmals suchen?");
    // Icon and buttons are passed as separate arguments and arrive joined in one value: 0x20 for
    // the question icon and 0x04 for Yes and No.
    EXPECT_EQ(m[0].flags, 0x24u);
  }
}

TEST_F(ProgErrorTest, WithoutASecondTextTheLineBreaksStay) {
  testing::ScopedMessageCapture shown;
  // Without scripted answers the capture replies with OK. The second text would be 21000, which
  // the catalog lacks.
  EXPECT_EQ(ProgError(20000, kMbIconStop), kIdOk);
  ASSERT_EQ(shown.Count(), 1u);
  EXPECT_EQ(shown.Messages()[0].text, "Nur ein Haupttext\n\n");
}

TEST_F(ProgErrorTest, ANumberWithoutTextReturnsMinusOneAndShowsNothing) {
  // The scripted Yes differs from -1, so the expected result cannot come from a box.
  testing::ScopedMessageCapture shown({kIdYes});
  // 22000 exists only as the second text of 21000, which has no main text.
  for (int number : {0, -1, 10004, 12345, 21000, 2147483647, -2147483647 - 1}) {
    EXPECT_EQ(ProgError(number, kMbIconStop), -1) << number;
  }
  EXPECT_EQ(shown.Count(), 0u);
}

TEST_F(ProgErrorTest, LocaleChoosesTheCatalogAndAMissingOneFallsBackToTheOther) {
  EXPECT_EQ(MessageText(30790), "Keine Nummer");
  {
    ScopedEnv lang("LANG", "en_GB.UTF-8");
    internal::SetCatalogFolderForTesting(dir_);  // drops the loaded catalog
    EXPECT_EQ(MessageText(10003), "System not found.");
    // A single number missing from the loaded catalog is not looked up in the other language; only
    // a missing file leads to the other catalog, as checked below.
    EXPECT_EQ(MessageText(30790), "");
    // The English texts are still loaded after the file is gone, so the folder has to be set again
    // before the fallback can be seen.
    std::remove((dir_ + "/messages.en.txt").c_str());
    internal::SetCatalogFolderForTesting(dir_);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(MessageText(10003), "Anlage nicht gefunden.");
    ::testing::internal::GetCapturedStderr();
  }
}

TEST_F(ProgErrorTest, NoCatalogAtAllShowsNothingAndSaysWhereItLooked) {
  internal::SetCatalogFolderForTesting(dir_ + "/missing");
  testing::ScopedMessageCapture shown;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(ProgError(10003, kMbYesNo), -1);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(shown.Count(), 0u);
  // The message must name the folder that was searched.
  EXPECT_NE(err.find(dir_ + "/missing"), std::string::npos) << err;
}

}  // namespace
}  // namespace nb
