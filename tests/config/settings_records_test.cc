/*
 * Tests the rules that the settings records apply to their own fields, with no file or registry
 * involved. Each test builds a default record, changes it through its methods or directly through
 * its public fields, and then looks at the raw fields as well as the getters. The neighbours of a
 * changed entry are often checked too, since the records keep several entries side by side in
 * fixed arrays.
 */
#include "nbcapi/config/settings_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace nb {
namespace {

// Kinds 0 to 2 ask for type kind + 1. Types 2 and 3 combine to 4 when the other one is added, kind
// 0 turns either into 1, and types 1 and 4 no longer change. Kind 3 leaves the type as it was.
TEST(DiversionRecordTest, CollectingFollowsTheTypeRules) {
  struct Case {
    const char* name;
    uint32_t type_before;  // of the entry serving "123"
    int kind;
    uint32_t type_after;
  } cases[] = {
      {"none, kind 0", 0, 0, 1}, {"none, kind 1", 0, 1, 2}, {"none, kind 2", 0, 2, 3},
      {"none, kind 3", 0, 3, 0}, {"2 with kind 2", 2, 2, 4}, {"3 with kind 1", 3, 1, 4},
      {"2 with kind 0", 2, 0, 1}, {"3 with kind 0", 3, 0, 1}, {"2 with kind 1", 2, 1, 2},
      {"3 with kind 2", 3, 2, 3}, {"1 stays", 1, 2, 1},      {"4 stays", 4, 0, 4},
  };
  for (const Case& c : cases) {
    DiversionRecord d;
    // An entry for another number comes first, so the search has to go past it. The served number
    // is then matched without regard to case.
    d.ExtServedNumber[0] = "999";
    d.ExtServedNumber[1] = "123abc";
    d.ExtDivertNumber[1] = "old target";
    d.ExtDivertType[1] = c.type_before;
    EXPECT_TRUE(d.CollectExternalDiversion(c.kind, "123ABC", "new target")) << c.name;
    EXPECT_EQ(c.type_after, d.ExtDivertType[1]) << c.name;
    // A number already listed keeps its old target; only the type is updated, although the call
    // reports success.
    EXPECT_EQ("old target", d.ExtDivertNumber[1]) << c.name;
    EXPECT_EQ("123abc", d.ExtServedNumber[1]) << c.name;
    EXPECT_TRUE(d.ExtServedNumber[2].empty()) << c.name;
  }
}

TEST(DiversionRecordTest, FreeEntriesFillInOrderUntilFull) {
  DiversionRecord d;
  for (int i = 0; i < DiversionRecord::kExternal; ++i) {
    ASSERT_TRUE(d.CollectExternalDiversion(i % 3, "msn" + std::to_string(i), "t" + std::to_string(i)));
    EXPECT_EQ("msn" + std::to_string(i), d.ExtServedNumber[i]);
    EXPECT_EQ("t" + std::to_string(i), d.ExtDivertNumber[i]);
    EXPECT_EQ(static_cast<uint32_t>(i % 3 + 1), d.ExtDivertType[i]);
  }
  DiversionRecord full = d;
  // With no free entry left the call returns false and changes nothing, which the copy taken
  // before confirms.
  EXPECT_FALSE(d.CollectExternalDiversion(0, "another", "x"));
  EXPECT_EQ(full.ExtServedNumber, d.ExtServedNumber);
  EXPECT_EQ(full.ExtDivertType, d.ExtDivertType);
  // A kind outside 0 to 2 stores the numbers into a free entry, type untouched.
  DiversionRecord e;
  // An entry counts as free by its empty served number, even with a type already set.
  e.ExtDivertType[0] = 7;
  EXPECT_TRUE(e.CollectExternalDiversion(5, "m", "t"));
  EXPECT_EQ("m", e.ExtServedNumber[0]);
  EXPECT_EQ(7u, e.ExtDivertType[0]);
}

TEST(CtrlGeneralRecordTest, AnsweringMachine) {
  CtrlGeneralRecord c;
  EXPECT_FALSE(c.SetAnsweringMachine(4, true));
  EXPECT_FALSE(c.SetAnsweringMachine(-1, true));
  EXPECT_FALSE(c.IsAnsweringMachineCapable(4));
  EXPECT_FALSE(c.IsAnsweringMachineCapable(2));
  EXPECT_TRUE(c.SetAnsweringMachine(2, true));
  // Switching on clears both the tone and the ring circuit of that entry and sets its bit in
  // Answer: 1 << 2 is 4.
  EXPECT_EQ(0u, c.CallWaitingTone[2]);
  EXPECT_EQ(0u, c.RingCircuit[2]);
  EXPECT_EQ(1u, c.CallWaitingTone[1]);
  EXPECT_EQ(4u, c.Answer);
  EXPECT_TRUE(c.IsAnsweringMachineCapable(2));
  EXPECT_TRUE(c.SetAnsweringMachine(0, true));
  EXPECT_TRUE(c.SetAnsweringMachine(2, false));
  EXPECT_EQ(1u, c.CallWaitingTone[2]);
  EXPECT_EQ(1u, c.RingCircuit[2]);
  // With entries 0 and 2 on, Answer was 1 + 4 = 5; switching 2 off leaves 1.
  EXPECT_EQ(1u, c.Answer);
  c.CallWaitingTone[3] = 0;  // only one of the two off: not capable
  EXPECT_FALSE(c.IsAnsweringMachineCapable(3));
}

TEST(MsnRecordTest, CellsHoldNineteenDigitsOrTwentyWithoutZero) {
  MsnRecord m;
  const std::string twenty = "12345678901234567890";
  m.SetCell(1, 2, twenty + "99");
  // The "99" is cut off and the digits fill all 20 bytes, with no room for a zero. GetCell then
  // returns 19 digits, while GetFirstNumber returns all 20.
  EXPECT_EQ(0, std::memcmp(m.Cell(1, 2), twenty.data(), 20));
  EXPECT_EQ(twenty.substr(0, 19), m.GetCell(1, 2));
  m.SetFirstNumber(3, twenty);
  EXPECT_EQ(twenty, m.GetFirstNumber(3));
  EXPECT_EQ(twenty.substr(0, 19), m.GetCell(3, 0));
  m.SetCell(0, 7, "555");  // slots above 2 write slot 0
  EXPECT_EQ("555", m.GetFirstNumber(0));
  m.SetCell(0, 0, "");
  EXPECT_EQ("", m.GetFirstNumber(0));
  // Clearing zeroes all 20 bytes, so no digits of the old number remain behind the first zero.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(0, m.Cell(0, 0)[i]);
  m.MSN[4] = "x";
  m.Clear();
  for (uint8_t b : m.MsnTable) EXPECT_EQ(0, b);
  EXPECT_EQ("", m.MSN[4]);
}

// The old first number moves to the first later cell that holds the new one, so 11, 22, 22 with
// "22" gives 22, 11, 22. With no such cell, or with an empty number, it is simply overwritten.
TEST(MsnRecordTest, SetFirstNumberSwapsWithTheEqualCell) {
  struct Case {
    const char* name;
    const char* cells[3];
    const char* number;
    const char* after[3];
  } cases[] = {
      {"new number", {"11", "22", "33"}, "44", {"44", "22", "33"}},
      {"equal to slot 2", {"11", "22", "33"}, "33", {"33", "22", "11"}},
      {"equal to slot 1", {"11", "22", "22"}, "22", {"22", "11", "22"}},
      {"equal to slot 0", {"11", "11", "33"}, "11", {"11", "11", "33"}},
      {"empty first slot", {"", "22", ""}, "22", {"22", "", ""}},
      {"empty number", {"11", "22", "33"}, "", {"", "22", "33"}},
  };
  for (const Case& c : cases) {
    MsnRecord m;
    for (int s = 0; s < 3; ++s) m.SetCell(1, s, c.cells[s]);
    m.SetFirstNumber(1, c.number);
    for (int s = 0; s < 3; ++s) EXPECT_EQ(c.after[s], m.GetCell(1, s)) << c.name << " slot " << s;
    // Entry 0 must stay empty, as only entry 1 was addressed.
    EXPECT_EQ("", m.GetCell(0, 0)) << c.name;
  }
}

TEST(ProviderRecordTest, DefaultBlocksAndTable) {
  ProviderRecord p;
  for (int b = 0; b < ProviderRecord::kBlocks; ++b) {
    const auto& block = p.Blocks[b];
    EXPECT_EQ('0' + b, block[0]);
    EXPECT_EQ(0, block[1]);
    EXPECT_EQ(0, block[2]);
    // 48 groups of four bytes start at offset 3 and end at 3 + 48 * 4 = 195, where the zero tail
    // begins. Only the first two bytes of a group are checked.
    for (int c = 0; c < 48; ++c) {
      EXPECT_EQ('0', block[3 + 4 * c]) << b << " " << c;
      EXPECT_EQ(0, block[4 + 4 * c]);
    }
    for (int i = 195; i < 226; ++i) EXPECT_EQ(0, block[i]) << b << " " << i;
  }
  EXPECT_EQ(1u, p.Words[3]);
  p.SetTableEntry(63, 9);
  // Valid indexes are 0 to 63. Writes outside are ignored and reads outside give 0.
  p.SetTableEntry(64, 9);
  p.SetTableEntry(-1, 9);
  EXPECT_EQ(9u, p.TableEntry(63));
  EXPECT_EQ(0u, p.TableEntry(64));
  EXPECT_EQ(0u, p.TableEntry(-1));
}

}  // namespace
}  // namespace nb
