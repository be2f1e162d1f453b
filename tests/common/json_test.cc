/*
 * Pins down which texts Json::Parse accepts, how Dump and Pretty write a value, and how values are
 * built and read. Accepted texts go through Parse, Dump and Parse again, so reader and writer
 * check each other. Refused texts must return false, leave the target value as it was and report
 * where the problem lies. The remaining tests build values in code and read them back, including
 * with the wrong type.
 */
#include "nbcapi/common/json.h"

#include <gtest/gtest.h>

#include <string>

namespace nb {
namespace {

TEST(JsonTest, ParsesAndWritesCompactForm) {
  struct Case {
    const char* name;
    const char* text;
    const char* compact;
  };
  // 18446744073709551616 is 2 to the power 64, too big for a signed 64-bit integer, so it is read
  // as a double. Doubles are written with up to 17 significant digits, enough to read back the
  // same value, and 2e3 keeps a ".0" so it stays a double. A repeated key keeps its first position
  // but takes the last value.
  const Case cases[] = {
      {"null", " null ", "null"},
      {"booleans", "[true,false]", "[true,false]"},
      {"integers", "[0,-1,9223372036854775807,-9223372036854775808]",
       "[0,-1,9223372036854775807,-9223372036854775808]"},
      {"integer too big becomes a double", "18446744073709551616", "1.8446744073709552e+19"},
      {"fraction and exponent", "[1.5,2e3,-0.25E-2]", "[1.5,2000.0,-0.0025000000000000001]"},
      {"escapes", R"("a\"b\\c\/d\n\t\u0001")", R"("a\"b\\c/d\n\t\u0001")"},
      {"unicode escapes", R"("\u00e4\u20ac\ud83d\ude00")", "\"\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80\""},
      {"raw UTF-8 kept", "\"Gr\xC3\xBC\xC3\x9F" "e\"", "\"Gr\xC3\xBC\xC3\x9F" "e\""},
      {"object keeps order", R"({ "b" : 1, "a" : [ ], "c" : { } })", R"({"b":1,"a":[],"c":{}})"},
      {"duplicate key replaces in place", R"({"a":1,"b":2,"a":3})", R"({"a":3,"b":2})"},
      {"nested", R"({"r":{"x":[[1],[2,{"y":null}]]}})", R"({"r":{"x":[[1],[2,{"y":null}]]}})"},
  };
  for (const Case& c : cases) {
    Json v;
    std::string error;
    ASSERT_TRUE(Json::Parse(c.text, &v, &error)) << c.name << ": " << error;
    EXPECT_EQ(v.Dump(), c.compact) << c.name;
    // What the writer prints reads back to the same value.
    Json again;
    ASSERT_TRUE(Json::Parse(v.Dump(), &again, &error)) << c.name << ": " << error;
    EXPECT_EQ(again, v) << c.name;
  }
}

TEST(JsonTest, RefusesMalformedTextWithOffset) {
  struct Case {
    const char* name;
    std::string text;
    const char* offset;  // expected "at offset N"
  };
  const Case cases[] = {
      {"empty", "", "at offset 0"},
      {"trailing text", "1 2", "at offset 2"},
      {"trailing comma", "[1,]", "at offset 3"},
      {"unterminated string", "\"abc", "at offset 4"},
      {"control character", "\"a\nb\"", "at offset 2"},
      {"unknown escape", R"("\x")", "at offset 2"},
      {"lone high surrogate", R"("\ud800x")", "at offset 7"},
      {"lone low surrogate", R"("\udc00")", "at offset 7"},
      {"bad hex", R"("\u12g4")", "at offset 3"},
      {"invalid UTF-8", "\"a\xFF\"", "at offset 2"},
      {"leading zero", "01", "at offset 1"},
      {"bare minus", "-", "at offset 1"},
      {"missing colon", R"({"a" 1})", "at offset 5"},
      {"key not a string", "{1:2}", "at offset 1"},
      {"bad literal", "nul", "at offset 0"},
      {"number out of range", "1e999", "at offset 0"},
      {"too deep", std::string(Json::kMaxDepth + 2, '[') + std::string(Json::kMaxDepth + 2, ']'),
       "nesting too deep"},
  };
  for (const Case& c : cases) {
    // Starts with a recognisable value, so a failed parse that had already written to it would
    // show.
    Json v = Json("unchanged");
    std::string error;
    EXPECT_FALSE(Json::Parse(c.text, &v, &error)) << c.name;
    EXPECT_NE(error.find(c.offset), std::string::npos) << c.name << ": " << error;
    EXPECT_EQ(v.AsString(), "unchanged") << c.name;
  }
}

TEST(JsonTest, DepthLimitIsExact) {
  // One level fewer than the text refused as too deep above, so the two tests together enclose the
  // limit from both sides.
  std::string ok = std::string(Json::kMaxDepth + 1, '[') + std::string(Json::kMaxDepth + 1, ']');
  Json v;
  std::string error;
  EXPECT_TRUE(Json::Parse(ok, &v, &error)) << error;
}

TEST(JsonTest, WriterEscapesEveryControlByteAndReplacesBadUtf8) {
  std::string all;
  // Starts at 1; the zero byte has its own check below, where the length is given explicitly
  // because a plain literal would end there.
  for (int c = 1; c < 0x20; ++c) all.push_back(static_cast<char>(c));
  all.push_back(0x7F);
  Json v(all);
  std::string dumped = v.Dump();
  // No byte below 0x20 may appear raw, so line feeds and tabs must be written as escapes too.
  for (char c : dumped) EXPECT_GE(static_cast<unsigned char>(c), 0x20);
  Json back;
  std::string error;
  ASSERT_TRUE(Json::Parse(dumped, &back, &error)) << error;
  EXPECT_EQ(back.AsString(), all);

  // An embedded zero survives too.
  EXPECT_EQ(Json(std::string("a\0b", 3)).Dump(), R"("a\u0000b")");
  // A stray byte cannot make the output invalid.
  EXPECT_EQ(Json(std::string("a\xC3(b", 4)).Dump(), "\"a\xEF\xBF\xBD(b\"");
}

TEST(JsonTest, BuildingAndAccess) {
  Json rec = Json::Object();
  rec.Set("CLIP", Json::ArrayOf(std::vector<int>{1, 0, 1, 1})).Set("Name", "K200");
  rec.Set("Nested", Json::Object().Set("x", 2.5));
  EXPECT_EQ(rec.Dump(), R"({"CLIP":[1,0,1,1],"Name":"K200","Nested":{"x":2.5}})");
  EXPECT_EQ(rec["CLIP"][1].AsInt(), 0);
  EXPECT_EQ(rec["CLIP"].size(), 4u);
  // A missing key and an index past the end read as null instead of failing, so lookups can be
  // chained.
  EXPECT_TRUE(rec["missing"].IsNull());
  EXPECT_TRUE(rec["CLIP"][9].IsNull());
  EXPECT_EQ(rec["Name"].AsInt(), 0);         // wrong type reads as zero
  EXPECT_EQ(rec["CLIP"].AsString(), "");     // and as an empty text
  EXPECT_EQ(rec.Find("Nested")->Find("x")->AsDouble(), 2.5);
  // Objects take one line per member with two spaces a level, while an array of plain numbers
  // stays on one line.
  EXPECT_EQ(rec.Pretty(),
            "{\n  \"CLIP\": [1, 0, 1, 1],\n  \"Name\": \"K200\",\n  \"Nested\": {\n    \"x\": 2.5\n  }\n}");
  // Numbers compare by value, whether held as integer or double; a text with the same digits is
  // not equal.
  EXPECT_EQ(Json(1), Json(1.0));
  EXPECT_NE(Json(1), Json("1"));
}

}  // namespace
}  // namespace nb
