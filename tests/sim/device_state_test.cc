// The device state's JSON form: loading refuses bad values by their path and
// changes nothing then; what is loaded reads back in the same form.
#include "sim/device_state.h"

#include <gtest/gtest.h>

#include <string>

#include "sim/state_file.h"
#include "tests/support/private_world.h"

namespace nb::sim {
namespace {

// Runs DeviceState's JSON loading against a table of bad documents and then against one good
// document. A refused load has to name the faulty value and leave the state's dump as it was; an
// accepted one is followed through the JSON form, the wire bytes and a state file. Both tests
// build their documents with this helper, which reports malformed JSON as a test failure with the
// parser's message, so a typing error in a literal is not taken for a refusal by the state.
Json Parse(const std::string& text) {
  Json v;
  std::string error;
  EXPECT_TRUE(Json::Parse(text, &v, &error)) << error;
  return v;
}

TEST(DeviceStateTest, LoadRefusesBadValuesByPathAndKeepsTheState) {
  struct Case {
    const char* json;
    const char* path;
  };
  // The second string is only the start of the expected error, so some rows stop after the path.
  // Several values lie just past a limit: 21 characters for a 20-byte cell, 256 for a byte,
  // 4294967296 for 32 bits.
  const Case cases[] = {
      {R"({"msn": 1})", "records.msn: must be an object"},
      {R"({"msn": {"MsnTable": [[],[],[],[]]}})", "records.msn.MsnTable[0]: must be an array of 3"},
      {R"({"msn": {"MsnTable": [["123456789012345678901","",""],["","",""],["","",""],["","",""]]}})",
       "records.msn.MsnTable[0][0]: longer than 20 bytes"},
      {R"({"clipclir": {"CLIP": [1,1,2,1]}})", "records.clipclir.CLIP[2]: must be a whole number from 0 to 1"},
      {R"({"prefereddialtone": {"PreferedDialtones": [1,1,1]}})", "records.prefereddialtone.PreferedDialtones: must be an array of 4"},
      {R"({"misc": {"Text1": 5}})", "records.misc.Text1: must be a text"},
      {R"({"misc": {"Text2": "a\u0000b"}})", "records.misc.Text2: holds a zero byte"},
      {R"({"ringlock": {"EndMinute": [0,0,0,256]}})", "records.ringlock.EndMinute[3]"},
      {R"({"chargescore": {"CurrentMonth": 13}})", "records.chargescore.CurrentMonth"},
      {R"({"chargescore": {"Total": [0,0,0,4294967296]}})", "records.chargescore.Total[3]"},
      {R"({"externaldiversion": [{"Kind": 3, "ExtServedNumber": "", "ExtDivertNumber": "1"}]})",
       "records.externaldiversion[0].Kind"},
      {R"({"externaldiversion": [{"Kind": 0, "ExtServedNumber": "1", "ExtDivertNumber": ""}]})",
       "records.externaldiversion[0].ExtDivertNumber: must not be empty"},
      {R"({"divertdata": {"DivertNumber": ["","","",1]}})", "records.divertdata.DivertNumber[3]"},
      {R"({"speeddial": {}})", "records.speeddial: unknown record"},
      {R"([])", "records: must be an object"},
  };
  for (const Case& c : cases) {
    DeviceState state;
    // A good record before the bad one must not stay half-loaded either.
    Json records = Parse(c.json);
    Json with_good = Json::Object();
    // Zeros differ from this record's default of ones, so a load that kept this part would show up
    // in the dump.
    with_good.Set("ringcircuit", Parse(R"({"RingCircuit": [0,0,0,0]})"));
    for (const auto& [k, v] : records.Members()) with_good.Set(k, v);
    std::string before = state.RecordsJson().Dump();
    std::string error;
    // An array cannot carry the good record, so the [] case is passed as it is to reach the check
    // on the outermost value.
    EXPECT_FALSE(state.LoadRecordsJson(records.IsObject() ? with_good : records, &error)) << c.json;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(error.rfind(c.path, 0), 0u) << c.json << ": " << error;
    EXPECT_EQ(state.RecordsJson().Dump(), before) << c.json;
  }
}

TEST(DeviceStateTest, WhatLoadsReadsBackAndOtherRecordsKeepTheirValues) {
  DeviceState state;
  std::string error;
  // Fields left out here, such as CLIR, must keep their defaults. The 20-digit number is the
  // longest a cell takes; the test above refuses 21.
  Json records = Parse(R"({
    "msn": {"MsnTable": [["4711","","12345678901234567890"],["","",""],["","",""],["","","0815"]]},
    "clipclir": {"CLIP": [0,1,0,1], "COLR": [0,0,0,9]},
    "misc": {"Text1": "Gr\u00fc\u00dfe", "MiscSwitch1": [1,0,0,0]},
    "externaldiversion": [{"Kind": 1, "ExtServedNumber": "5551001", "ExtDivertNumber": "12345"}]
  })");
  ASSERT_TRUE(state.LoadRecordsJson(records, &error)) << error;
  Json out = state.RecordsJson();
  EXPECT_EQ(out["msn"]["MsnTable"].Dump(), records["msn"]["MsnTable"].Dump());
  EXPECT_EQ(out["clipclir"]["CLIP"].Dump(), "[0,1,0,1]");
  EXPECT_EQ(out["clipclir"]["CLIR"].Dump(), "[0,0,0,0]") << "the default stays";
  EXPECT_EQ(out["misc"]["Text1"].AsString(), "Gr\u00fc\u00dfe");
  // On the wire: CLIP inverted, the text in ANSI, misc switch 1 inverted.
  Bytes clip = state.Read(Record::kClipClir);
  EXPECT_EQ(Bytes(clip.begin(), clip.begin() + 4), (Bytes{1, 0, 1, 0}));
  // COLR is the fourth group of four bytes, so its last entry is byte 12 + 3 = 15, and it is not
  // inverted.
  EXPECT_EQ(clip[15], 9);
  Bytes misc = state.Read(Record::kMisc);
  // Five ANSI characters and the closing zero make 6 bytes; the explicit length keeps that zero in
  // the string. The literal is split because the e would otherwise be read as another hex digit of
  // \xDF.
  EXPECT_EQ(std::string(misc.begin() + 20, misc.begin() + 26), std::string("Gr\xFC\xDF" "e\0", 6));
  EXPECT_EQ(Bytes(misc.begin() + 12, misc.begin() + 16), (Bytes{0, 1, 1, 1}));
  std::vector<Bytes> reports = state.ExternalDiversionReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0][0], 1);

  // Through a state file and back.
  std::string file = nb::testing::PrivateWorld::Dir("device_state") + "/state.json";
  ASSERT_TRUE(SaveStateFile(file, state, &error)) << error;
  DeviceState again;
  bool existed = false;
  ASSERT_TRUE(LoadStateFile(file, &again, &existed, &error)) << error;
  EXPECT_TRUE(existed);
  EXPECT_EQ(again.RecordsJson(), out);
  DeviceState fresh;
  // A missing file is no error: the load succeeds and only the flag tells the difference.
  ASSERT_TRUE(LoadStateFile(file + ".missing", &fresh, &existed, &error));
  EXPECT_FALSE(existed);
}

}  // namespace
}  // namespace nb::sim
