/*
 * Checks ParseIdentityText against a table of texts made of "$Keyword: value" pairs. Each case
 * fills a record with known old values, parses the text into it and compares the result and every
 * field with what the case expects. A field that no pair names must keep its old value.
 */
#include "nbcapi/update/identity_text.h"

#include <gtest/gtest.h>

namespace nb {
namespace {

TEST(IdentityTextTest, Cases) {
  struct Fields {
    std::string controller, subtype, update_type, version, version_date;
  };
  // Distinct old values tell a field left alone from one set to empty, and show if two fields were
  // swapped.
  const Fields kBefore = {"old-c", "old-s", "old-u", "old-v", "old-d"};
  struct Case {
    const char* name;
    // Raw bytes as the device sends them, one per character. The cut at 29 counts these bytes: ten
    // \xE4 and the letters a to s remain, and become 39 bytes in UTF-8. That literal is split
    // because a hex escape would swallow the letters a to f after it.
    std::string text;
    // False does not mean an untouched record: pairs before a lone dollar are still stored.
    bool ok;
    // The whole record after parsing. A time is joined to the date with a blank, as in "1.1.
    // 09:30", whichever came first.
    Fields want;
  } cases[] = {
      {"full text",
       "$Type: Merak Duo SE$Subtype: BT2$Update: 3$Version: 29.03.32$Date: 12.03.2004$Time: 10:15",
       true,
       {"Merak Duo SE", "BT2", "3", "29.03.32", "12.03.2004 10:15"}},
      {"only version", "$Version: 1.0", true, {"old-c", "old-s", "old-u", "1.0", "old-d"}},
      {"blanks before next pair dropped", "$Version: 1.0    $Type: X   ", true,
       {"X", "old-s", "old-u", "1.0", "old-d"}},
      {"date without time stays", "$Date: 01.02.2003", true,
       {"old-c", "old-s", "old-u", "old-v", "01.02.2003"}},
      {"time without date dropped", "$Date: $Time: 10:00", true,
       {"old-c", "old-s", "old-u", "old-v", ""}},
      {"time before date still joins", "$Time: 09:30$Date: 1.1.", true,
       {"old-c", "old-s", "old-u", "old-v", "1.1. 09:30"}},
      {"text before first pair ignored", "ident $Type: K200", true,
       {"K200", "old-s", "old-u", "old-v", "old-d"}},
      {"unknown and case-different keywords skipped", "$type: a$Build: 7$Version: 2", true,
       {"old-c", "old-s", "old-u", "2", "old-d"}},
      {"value cut to 29", "$Type: ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", true,
       {"ABCDEFGHIJKLMNOPQRSTUVWXYZ012", "old-s", "old-u", "old-v", "old-d"}},
      {"first character of a value kept", "$Version:  ", true,
       {"old-c", "old-s", "old-u", " ", "old-d"}},
      {"empty value", "$Version:", true, {"old-c", "old-s", "old-u", "", "old-d"}},
      {"code page converted after the cut",
       "$Type: \xE4\xE4\xE4\xE4\xE4\xE4\xE4\xE4\xE4\xE4" "abcdefghijklmnopqrstuvwxyz", true,
       {"\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4"
        "abcdefghijklmnopqrs",
        "old-s", "old-u", "old-v", "old-d"}},
      {"empty text", "", false, kBefore},
      {"no dollar", "Version: 1", false, kBefore},
      {"dollar without colon", "$Version 1", false, kBefore},
      {"lone dollar at the end keeps earlier pairs", "$Version: 3.1$", false,
       {"old-c", "old-s", "old-u", "3.1", "old-d"}},
      {"lone dollar drops the time join", "$Date: d$Time: t$", false,
       {"old-c", "old-s", "old-u", "old-v", "d"}},
  };
  for (const Case& c : cases) {
    // A new record for each case, so nothing carries over from the one before.
    VersionRecord f;
    f.Controller = kBefore.controller;
    f.SubType = kBefore.subtype;
    f.UpdateType = kBefore.update_type;
    f.Version = kBefore.version;
    f.VersionDate = kBefore.version_date;
    // No keyword belongs to this field, so the parser must leave it as it is.
    f.LastUpdate = "last";
    f.RawIdentity = c.text;
    // EXPECT and not ASSERT, so one wrong case does not hide the others; the name tells which
    // failed.
    EXPECT_EQ(ParseIdentityText(&f), c.ok) << c.name;
    EXPECT_EQ(f.Controller, c.want.controller) << c.name;
    EXPECT_EQ(f.SubType, c.want.subtype) << c.name;
    EXPECT_EQ(f.UpdateType, c.want.update_type) << c.name;
    EXPECT_EQ(f.Version, c.want.version) << c.name;
    EXPECT_EQ(f.VersionDate, c.want.version_date) << c.name;
    EXPECT_EQ(f.LastUpdate, "last") << c.name;
    EXPECT_EQ(f.RawIdentity, c.text) << c.name;
  }
}

}  // namespace
}  // namespace nb
