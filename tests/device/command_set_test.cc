/*
 * Checks the command table as a whole against the rules that tie its entries together, and row by
 * row against values written out by hand. The first test takes the array from AllCommands and runs
 * each entry back through ClassOf, FindCommand and CommandName, so table and lookups must agree.
 * The later tests start from a code and compare with literals, which catches wrong values that
 * still fit the rules.
 */
#include "nbcapi/device/command_set.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace nb {
namespace {

// Set commands and indications share "ind", so the name alone does not tell them apart; the code
// range does. Both confirmation classes fall to the default.
std::string Prefix(CommandClass c) {
  switch (c) {
    case CommandClass::kRequest:
      return "req";
    case CommandClass::kResponse:
      return "rsp";
    case CommandClass::kSetCommand:
    case CommandClass::kIndication:
      return "ind";
    default:
      return "cnf";
  }
}

TEST(CommandSetTest, TableIsOrderedClassifiedAndFoundByCode) {
  size_t count = 0;
  const CommandInfo* all = AllCommands(&count);
  // 14 requests, 14 responses, 17 set commands, 7 indications, 17
  // confirmations of set commands, 7 of indications.
  ASSERT_EQ(count, 76u);
  std::set<std::string> names;
  for (size_t i = 0; i < count; ++i) {
    const CommandInfo& c = all[i];
    SCOPED_TRACE(c.name);
    // Strictly rising codes rule out duplicates as well as disorder. The first entry has no
    // predecessor.
    if (i > 0) {
      EXPECT_LT(all[i - 1].code, c.code);
    }
    EXPECT_TRUE(names.insert(c.name).second);
    EXPECT_EQ(c.command_class, ClassOf(c.code));
    EXPECT_EQ(std::string(c.name).substr(0, 3), Prefix(c.command_class));
    // Compares addresses: the lookup must return this very table entry, not an equal copy.
    EXPECT_EQ(FindCommand(c.code), &c);
    EXPECT_STREQ(CommandName(c.code), c.name);
    // Everything sent to the other side is answered by its code + 0x40,
    // except the block-ready indication, which nobody answers.
    bool answered = c.command_class == CommandClass::kRequest ||
                    c.command_class == CommandClass::kSetCommand ||
                    c.command_class == CommandClass::kIndication;
    // By the general rule 0xB0 would expect 0xF0. Its answer must be 0 instead, although 0xF0 has
    // an entry of its own.
    if (c.code == indNextUpdBlockReady) answered = false;
    // For example reqIdent, 0x09, must name 0x49, and indSetMSN, 0x81, must name 0xC1.
    EXPECT_EQ(c.answer, answered ? c.code + kAnswerOffset : 0);
    if (answered) {
      const CommandInfo* answer = FindCommand(c.answer);
      ASSERT_NE(answer, nullptr);
      // The answer carries the same name after its prefix (reqIdent/rspIdent,
      // indSetMSN/cnfSetMSN).
      EXPECT_EQ(std::string(answer->name).substr(3), std::string(c.name).substr(3));
    }
    // The PC receives responses and keeps their data by a rule; nothing else.
    EXPECT_EQ(c.keep != AnswerKeep::kNone, c.command_class == CommandClass::kResponse);
  }
  int unknown = 0;
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never end.
  for (int code = 0; code < 256; ++code) {
    if (FindCommand(static_cast<uint8_t>(code)) == nullptr) {
      ++unknown;
      EXPECT_STREQ(CommandName(static_cast<uint8_t>(code)), "unknown");
    }
  }
  // A lookup that returned a neighbouring entry for a gap would bring the count below 180.
  EXPECT_EQ(unknown, 256 - 76);
}

// Covers all 256 codes, with or without a table entry. Below 0x80 the top two bits decide; from
// 0x80 on the third bit counts too, so 0x9F (100 on top) is a set command and 0xA0 (101) an
// indication.
TEST(CommandSetTest, ClassesFollowTheTopBits) {
  struct Case {
    uint8_t first, last;
    CommandClass cls;
  } cases[] = {
      {0x00, 0x3F, CommandClass::kRequest},     {0x40, 0x7F, CommandClass::kResponse},
      {0x80, 0x9F, CommandClass::kSetCommand},  {0xA0, 0xBF, CommandClass::kIndication},
      {0xC0, 0xDF, CommandClass::kConfirmation}, {0xE0, 0xFF, CommandClass::kIndicationConfirmation},
  };
  for (const Case& c : cases) {
    for (int code = c.first; code <= c.last; ++code) {
      EXPECT_EQ(ClassOf(static_cast<uint8_t>(code)), c.cls) << std::hex << code;
    }
  }
}

TEST(CommandSetTest, SendersDataLengthsAndTimeouts) {
  // A pc_data of 0 is not the same as kPcDataNone: the PC sends reqIdent with no data, but does
  // not send rspGetCheckCode at all. The confirmations sent by the PC have a timeout of 0, as
  // nothing answers them.
  struct Case {
    uint8_t code;
    const char* name;
    Sender sender;
    int pc_data;
    int timeout_ms;
  } cases[] = {
      {0x01, "reqGetMSN", Sender::kPc, 0, 2000},
      {0x09, "reqIdent", Sender::kPc, 0, 2000},
      {0x0A, "reqGetCheckCode", Sender::kNobody, kPcDataNone, 0},
      {0x0D, "reqGetISDNMisc", Sender::kNobody, kPcDataNone, 0},
      {0x0E, "reqGetRingLock", Sender::kPc, 0, 2000},
      {0x4A, "rspGetCheckCode", Sender::kDevice, kPcDataNone, 0},
      {0x80, "indDial", Sender::kPc, kPcDataVariable, 2000},
      {0x81, "indSetMSN", Sender::kPc, 240, 2000},
      {0x82, "indSetPreferedDialtone", Sender::kPc, 4, 2000},
      {0x85, "indSetHotDialList", Sender::kPc, 800, 2000},
      {0x86, "indSetDivertData", Sender::kPc, 84, 2000},
      {0x87, "indSetCLIPCLIR", Sender::kPc, 16, 2000},
      {0x88, "indSetExternalDiversion", Sender::kPc, 44, 2000},
      {0x89, "indSettings", Sender::kPc, 1, 8000},
      {0x8A, "indSetTestTone", Sender::kNobody, kPcDataNone, 0},
      {0x8C, "indSetMisc", Sender::kPc, 60, 2000},
      {0x8E, "indSetRingLock", Sender::kPc, 40, 2000},
      {0x90, "indUpdateBlockInit", Sender::kPc, 1, 4000},
      {0x91, "indUpdateLine", Sender::kPc, kPcDataVariable, 2000},
      {0xA0, "indStatus", Sender::kDevice, kPcDataNone, 0},
      {0xB0, "indNextUpdBlockReady", Sender::kDevice, kPcDataNone, 0},
      {0xC0, "cnfDial", Sender::kDevice, kPcDataNone, 0},
      {0xCE, "cnfSetRingLock", Sender::kDevice, kPcDataNone, 0},
      {0xD1, "cnfUpdateLine", Sender::kDevice, kPcDataNone, 0},
      {0xE3, "cnfNewChargeInformation", Sender::kPc, 1, 0},
      {0xE5, "cnfExternalDiversion", Sender::kPc, 1, 0},
      {0xF0, "cnfNextUpdBlockReady", Sender::kNobody, kPcDataNone, 0},
  };
  for (const Case& c : cases) {
    const CommandInfo* info = FindCommand(c.code);
    ASSERT_NE(info, nullptr) << c.name;
    EXPECT_STREQ(info->name, c.name);
    EXPECT_EQ(info->sender, c.sender) << c.name;
    EXPECT_EQ(info->pc_data, c.pc_data) << c.name;
    EXPECT_EQ(info->timeout_ms, c.timeout_ms) << c.name;
  }
  // The named constants are the codes.
  EXPECT_EQ(reqIdent, 0x09);
  EXPECT_EQ(indSetCLIPCLIR, 0x87);
  EXPECT_EQ(cnfSetCLIPCLIR, 0xC7);
  EXPECT_EQ(indExternalDiversion, 0xA5);
}

TEST(CommandSetTest, AcceptedPcDataLengths) {
  // A fixed length must match exactly, while variable ones are probed at their edges: indDial
  // takes 1, 21 and 31 bytes but not 20 or 32. Length 0 is refused for codes the PC does not send
  // and for 0x20, which has no entry.
  struct Case {
    uint8_t code;
    size_t length;
    bool ok;
  } cases[] = {
      {reqIdent, 0, true},        {reqIdent, 1, false},
      {indDial, 1, true},         {indDial, 21, true},
      {indDial, 31, true},        {indDial, 0, false},
      {indDial, 20, false},       {indDial, 32, false},
      {indUpdateLine, 1, true},   {indUpdateLine, 1022, true},
      {indUpdateLine, 0, false},  {indUpdateLine, 1023, false},
      {indSetMSN, 240, true},     {indSetMSN, 239, false},
      {cnfStatus, 1, true},       {cnfStatus, 0, false},
      {rspIdent, 0, false},       {reqGetCheckCode, 0, false},
      {0x20, 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AcceptsPcDataLength(c.code, c.length), c.ok)
        << CommandName(c.code) << " " << c.length;
  }
}

TEST(CommandSetTest, ResponseKeepRules) {
  // The rows cover all 14 responses. For kRecord the size equals the data length of the matching
  // set command where the tests list one, such as 240 for rspGetMSN and indSetMSN.
  struct Case {
    uint8_t code;
    AnswerKeep keep;
    size_t size;
  } cases[] = {
      {rspGetMSN, AnswerKeep::kRecord, 240},
      {rspGetPreferedDialtone, AnswerKeep::kRecord, 4},
      {rspGetRingCircuit, AnswerKeep::kRecord, 4},
      {rspGetHotDialList, AnswerKeep::kRecord, 800},
      {rspGetDivertData, AnswerKeep::kRecord, 84},
      {rspGetCLIPCLIR, AnswerKeep::kRecord, 16},
      {rspGetMisc, AnswerKeep::kRecord, 60},
      {rspGetExternalDiversion, AnswerKeep::kStatusOnly, 0},
      {rspIdent, AnswerKeep::kAllData, 257},
      {rspGetRingLock, AnswerKeep::kAllData, 41},
      {rspGetCallWaitingTone, AnswerKeep::kAllData, 1022},
      {rspGetChargeScore, AnswerKeep::kAllData, 1022},
      {rspGetISDNMisc, AnswerKeep::kAllData, 1022},
      {rspGetCheckCode, AnswerKeep::kCheckCode, 0},
  };
  for (const Case& c : cases) {
    const CommandInfo* info = FindCommand(c.code);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->keep, c.keep) << info->name;
    EXPECT_EQ(info->keep_size, c.size) << info->name;
  }
}

}  // namespace
}  // namespace nb
