// Writes every configuration record to the device and reads it back, over
// whichever link `port` has open. Shared by the tests of both links.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "nbcapi/device/orbis_port_dll.h"

namespace nb::testing {

// Each section fills a record with a recognisable pattern, sets it, gets it into a separate object
// and compares the two. The charge score is the exception: it is only read. A failed ASSERT leaves
// this function alone, so a caller with further steps must check for a fatal failure itself.
// Earlier device contents are not saved or restored, so the test values stay behind.
inline void ExpectEveryRecordReadsBack(COrbisPortDll* port) {
  MsnAssignmentRecord msn;
  msn.SetCell(0, 0, "4711");
  msn.SetCell(3, 2, "12345678901234567890");
  ASSERT_TRUE(port->SetMSN(msn));
  MsnAssignmentRecord msn_back;
  ASSERT_TRUE(port->GetMSN(&msn_back));
  // Compares the whole table, so cells that were never set must match too.
  EXPECT_EQ(msn_back.MsnTable, msn.MsnTable);

  COrbisPort::Switches on = {1, 0, 1, 1}, back{};
  ASSERT_TRUE(port->SetPreferedDialtone(on, 4));
  ASSERT_TRUE(port->GetPreferedDialtone(&back, 4));
  EXPECT_EQ(back, on);
  ASSERT_TRUE(port->SetCallWaitingTone({0, 1, 0, 1}));
  // `back` still holds 1,0,1,1 here; the new pattern differs, so a get that leaves it untouched
  // fails the comparison.
  ASSERT_TRUE(port->GetCallWaitingTone(&back));
  EXPECT_EQ(back, (COrbisPort::Switches{0, 1, 0, 1}));
  // Two extensions: the last two go out as 0.
  ASSERT_TRUE(port->SetRingCircuit({1, 1, 1, 1}, 2));
  // Reads four switches although two were set, so the zeros in the last two places become visible.
  ASSERT_TRUE(port->GetRingCircuit(&back, 4));
  EXPECT_EQ(back, (COrbisPort::Switches{1, 1, 0, 0}));

  HotDialListRecord hot;
  hot.numbers[0] = "0301234567";
  hot.numbers[39] = "999";
  ASSERT_TRUE(port->SetHotDialList(hot));
  HotDialListRecord hot_back;
  ASSERT_TRUE(port->GetHotDialList(&hot_back));
  EXPECT_EQ(hot_back.numbers, hot.numbers);

  DivertDataRecord divert;
  divert.DivertType = {1, 2, 3, 0};
  divert.DivertNumber = {"21", "22", "23", ""};
  ASSERT_TRUE(port->SetDivertData(divert, 4));
  DivertDataRecord divert_back;
  ASSERT_TRUE(port->GetDivertData(&divert_back, 4));
  EXPECT_EQ(divert_back.DivertType, divert.DivertType);
  EXPECT_EQ(divert_back.DivertNumber, divert.DivertNumber);

  ClipClirRecord clip;
  // The four patterns all differ, so two fields swapped on the way would show.
  clip.CLIP = {1, 0, 1, 0};
  clip.CLIR = {0, 1, 0, 1};
  clip.COLP = {1, 1, 0, 0};
  clip.COLR = {0, 0, 1, 1};
  ASSERT_TRUE(port->SetCLIPCLIR(clip));
  ClipClirRecord clip_back;
  ASSERT_TRUE(port->GetCLIPCLIR(&clip_back));
  EXPECT_EQ(clip_back.CLIP, clip.CLIP);
  EXPECT_EQ(clip_back.CLIR, clip.CLIR);
  EXPECT_EQ(clip_back.COLP, clip.COLP);
  EXPECT_EQ(clip_back.COLR, clip.COLR);

  MiscRecord misc;
  misc.CallWaitingToneType = {1, 2, 3, 4};
  misc.RingSignalType = {4, 3, 2, 1};
  misc.FlashType = {0, 1, 0, 1};
  misc.MiscSwitch1 = {1, 0, 0, 1};
  misc.MiscSwitch2 = {0, 1, 1, 0};
  std::string t1 = "Erster Text", t2 = "Zweiter Text";
  // The texts travel beside the record as pointers, but come back inside it through Text1() and
  // Text2().
  ASSERT_TRUE(port->SetMisc(misc, &t1, &t2));
  MiscRecord misc_back;
  ASSERT_TRUE(port->GetMisc(&misc_back));
  EXPECT_EQ(misc_back.CallWaitingToneType, misc.CallWaitingToneType);
  EXPECT_EQ(misc_back.RingSignalType, misc.RingSignalType);
  EXPECT_EQ(misc_back.FlashType, misc.FlashType);
  EXPECT_EQ(misc_back.MiscSwitch1, misc.MiscSwitch1);
  EXPECT_EQ(misc_back.MiscSwitch2, misc.MiscSwitch2);
  EXPECT_EQ(misc_back.Text1(), t1);
  EXPECT_EQ(misc_back.Text2(), t2);

  RingLockRecord lock;
  lock.RingLock = {1, 0, 0, 1};
  // Entry 0 runs from 22:30 to 6:00 and entry 3 from 23:00 to 7:15, both past midnight.
  lock.StartHour = {22, 0, 0, 23};
  lock.StartMinute = {30, 0, 0, 0};
  lock.EndHour = {6, 0, 0, 7};
  lock.EndMinute = {0, 0, 0, 15};
  ASSERT_TRUE(port->SetRingLock(lock));
  // One status byte plus the 40 record bytes; decoding therefore starts at offset 1.
  std::array<uint8_t, 41> lock_back{};
  ASSERT_TRUE(port->GetRingLock(&lock_back));
  EXPECT_EQ(lock_back[0], 0);  // the status byte
  RingLockRecord decoded = RingLockRecord::Decode(lock_back.data() + 1, 40);
  EXPECT_EQ(decoded.RingLock, lock.RingLock);
  EXPECT_EQ(decoded.StartHour, lock.StartHour);
  EXPECT_EQ(decoded.EndMinute, lock.EndMinute);

  std::array<uint8_t, 611> score;
  // With 0xEE everywhere beforehand, a zero at 227 or 610 can only have been written by the call.
  score.fill(0xEE);
  ASSERT_TRUE(port->GetChargeScore(&score));
  EXPECT_EQ(score[0], 0);
  EXPECT_EQ(score[227], 0);  // zeroed beyond the record
  EXPECT_EQ(score[610], 0);
}

}  // namespace nb::testing
