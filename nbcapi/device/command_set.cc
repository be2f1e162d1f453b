/*
 * Describes each command code of the device protocol in one constant table and answers questions
 * about a code from it. An index with one element per byte value is built from the table at
 * compile time, so FindCommand reaches a row with a single array read. CommandName and
 * AcceptsPcDataLength both start from FindCommand and treat a null result as an unknown code.
 * ClassOf works from the bits of the code alone and so also answers for codes without a row.
 * Nothing here changes at run time, so the functions can be called in any order.
 */
#include "nbcapi/device/command_set.h"

#include <array>
#include <iterator>

#include "nbcapi/device/frame_format.h"

namespace nb {
namespace {

using C = CommandClass;
using K = AnswerKeep;
using S = Sender;

// Used as keep_size where a kAllData answer has no tighter limit. A kAllData size counts the
// status byte, a kRecord size does not: the ring lock answer is kept as 41 bytes, status plus the
// 40 that indSetRingLock sends, while the MSN answer is a record of 240, the same number that
// indSetMSN sends.
constexpr uint16_t kAll = frame::kMaxData;  // "every data byte"

// Ordered by code. Time-outs are the response waits per attempt; the update
// block start waits 4000 ms (a quiet start and the reset command use 2000 ms).
constexpr CommandInfo kCommands[] = {
    {reqGetMSN, "reqGetMSN", C::kRequest, S::kPc, 0, 2000, rspGetMSN, K::kNone, 0},
    {reqGetPreferedDialtone, "reqGetPreferedDialtone", C::kRequest, S::kPc, 0, 2000,
     rspGetPreferedDialtone, K::kNone, 0},
    {reqGetCallWaitingTone, "reqGetCallWaitingTone", C::kRequest, S::kPc, 0, 2000,
     rspGetCallWaitingTone, K::kNone, 0},
    {reqGetRingCircuit, "reqGetRingCircuit", C::kRequest, S::kPc, 0, 2000, rspGetRingCircuit,
     K::kNone, 0},
    {reqGetHotDialList, "reqGetHotDialList", C::kRequest, S::kPc, 0, 2000, rspGetHotDialList,
     K::kNone, 0},
    {reqGetDivertData, "reqGetDivertData", C::kRequest, S::kPc, 0, 2000, rspGetDivertData,
     K::kNone, 0},
    {reqGetCLIPCLIR, "reqGetCLIPCLIR", C::kRequest, S::kPc, 0, 2000, rspGetCLIPCLIR, K::kNone, 0},
    {reqGetExternalDiversion, "reqGetExternalDiversion", C::kRequest, S::kPc, 0, 2000,
     rspGetExternalDiversion, K::kNone, 0},
    {reqIdent, "reqIdent", C::kRequest, S::kPc, 0, 2000, rspIdent, K::kNone, 0},
    {reqGetCheckCode, "reqGetCheckCode", C::kRequest, S::kNobody, kPcDataNone, 0,
     rspGetCheckCode, K::kNone, 0},
    {reqGetChargeScore, "reqGetChargeScore", C::kRequest, S::kPc, 0, 2000, rspGetChargeScore,
     K::kNone, 0},
    {reqGetMisc, "reqGetMisc", C::kRequest, S::kPc, 0, 2000, rspGetMisc, K::kNone, 0},
    {reqGetISDNMisc, "reqGetISDNMisc", C::kRequest, S::kNobody, kPcDataNone, 0, rspGetISDNMisc,
     K::kNone, 0},
    {reqGetRingLock, "reqGetRingLock", C::kRequest, S::kPc, 0, 2000, rspGetRingLock, K::kNone, 0},

    {rspGetMSN, "rspGetMSN", C::kResponse, S::kDevice, kPcDataNone, 0, 0, K::kRecord, 240},
    {rspGetPreferedDialtone, "rspGetPreferedDialtone", C::kResponse, S::kDevice, kPcDataNone, 0,
     0, K::kRecord, 4},
    {rspGetCallWaitingTone, "rspGetCallWaitingTone", C::kResponse, S::kDevice, kPcDataNone, 0, 0,
     K::kAllData, kAll},
    {rspGetRingCircuit, "rspGetRingCircuit", C::kResponse, S::kDevice, kPcDataNone, 0, 0,
     K::kRecord, 4},
    {rspGetHotDialList, "rspGetHotDialList", C::kResponse, S::kDevice, kPcDataNone, 0, 0,
     K::kRecord, 800},
    {rspGetDivertData, "rspGetDivertData", C::kResponse, S::kDevice, kPcDataNone, 0, 0,
     K::kRecord, 84},
    {rspGetCLIPCLIR, "rspGetCLIPCLIR", C::kResponse, S::kDevice, kPcDataNone, 0, 0, K::kRecord,
     16},
    {rspGetExternalDiversion, "rspGetExternalDiversion", C::kResponse, S::kDevice, kPcDataNone, 0,
     0, K::kStatusOnly, 0},
    {rspIdent, "rspIdent", C::kResponse, S::kDevice, kPcDataNone, 0, 0, K::kAllData, 257},
    {rspGetCheckCode, "rspGetCheckCode", C::kResponse, S::kDevice, kPcDataNone, 0, 0,
     K::kCheckCode, 0},
    {rspGetChargeScore, "rspGetChargeScore", C::kResponse, S::kDevice, kPcDataNone, 0, 0,
     K::kAllData, kAll},
    {rspGetMisc, "rspGetMisc", C::kResponse, S::kDevice, kPcDataNone, 0, 0, K::kRecord, 60},
    {rspGetISDNMisc, "rspGetISDNMisc", C::kResponse, S::kDevice, kPcDataNone, 0, 0, K::kAllData,
     kAll},
    {rspGetRingLock, "rspGetRingLock", C::kResponse, S::kDevice, kPcDataNone, 0, 0, K::kAllData,
     41},

    {indDial, "indDial", C::kSetCommand, S::kPc, kPcDataVariable, 2000, cnfDial, K::kNone, 0},
    {indSetMSN, "indSetMSN", C::kSetCommand, S::kPc, 240, 2000, cnfSetMSN, K::kNone, 0},
    {indSetPreferedDialtone, "indSetPreferedDialtone", C::kSetCommand, S::kPc, 4, 2000,
     cnfSetPreferedDialtone, K::kNone, 0},
    {indSetCallWaitingTone, "indSetCallWaitingTone", C::kSetCommand, S::kPc, 4, 2000,
     cnfSetCallWaitingTone, K::kNone, 0},
    {indSetRingCircuit, "indSetRingCircuit", C::kSetCommand, S::kPc, 4, 2000, cnfSetRingCircuit,
     K::kNone, 0},
    {indSetHotDialList, "indSetHotDialList", C::kSetCommand, S::kPc, 800, 2000,
     cnfSetHotDialList, K::kNone, 0},
    {indSetDivertData, "indSetDivertData", C::kSetCommand, S::kPc, 84, 2000, cnfSetDivertData,
     K::kNone, 0},
    {indSetCLIPCLIR, "indSetCLIPCLIR", C::kSetCommand, S::kPc, 16, 2000, cnfSetCLIPCLIR, K::kNone,
     0},
    {indSetExternalDiversion, "indSetExternalDiversion", C::kSetCommand, S::kPc, 44, 2000,
     cnfSetExternalDiversion, K::kNone, 0},
    {indSettings, "indSettings", C::kSetCommand, S::kPc, 1, 8000, cnfSettings, K::kNone, 0},
    {indSetTestTone, "indSetTestTone", C::kSetCommand, S::kNobody, kPcDataNone, 0,
     cnfSetTestTone, K::kNone, 0},
    {indService, "indService", C::kSetCommand, S::kNobody, kPcDataNone, 0, cnfService, K::kNone,
     0},
    {indSetMisc, "indSetMisc", C::kSetCommand, S::kPc, 60, 2000, cnfSetMisc, K::kNone, 0},
    {indSetISDNMisc, "indSetISDNMisc", C::kSetCommand, S::kNobody, kPcDataNone, 0,
     cnfSetISDNMisc, K::kNone, 0},
    {indSetRingLock, "indSetRingLock", C::kSetCommand, S::kPc, 40, 2000, cnfSetRingLock, K::kNone,
     0},
    {indUpdateBlockInit, "indUpdateBlockInit", C::kSetCommand, S::kPc, 1, 4000,
     cnfUpdateBlockInit, K::kNone, 0},
    {indUpdateLine, "indUpdateLine", C::kSetCommand, S::kPc, kPcDataVariable, 2000,
     cnfUpdateLine, K::kNone, 0},

    {indStatus, "indStatus", C::kIndication, S::kDevice, kPcDataNone, 0, cnfStatus, K::kNone, 0},
    {indDisconnected, "indDisconnected", C::kIndication, S::kDevice, kPcDataNone, 0,
     cnfDisconnected, K::kNone, 0},
    {indWaitingCall, "indWaitingCall", C::kIndication, S::kDevice, kPcDataNone, 0,
     cnfWaitingCall, K::kNone, 0},
    {indNewChargeInformation, "indNewChargeInformation", C::kIndication, S::kDevice, kPcDataNone,
     0, cnfNewChargeInformation, K::kNone, 0},
    {indDiverting, "indDiverting", C::kIndication, S::kDevice, kPcDataNone, 0, cnfDiverting,
     K::kNone, 0},
    {indExternalDiversion, "indExternalDiversion", C::kIndication, S::kDevice, kPcDataNone, 0,
     cnfExternalDiversion, K::kNone, 0},
    // Not answered: it wakes the update procedure.
    {indNextUpdBlockReady, "indNextUpdBlockReady", C::kIndication, S::kDevice, kPcDataNone, 0, 0,
     K::kNone, 0},

    {cnfDial, "cnfDial", C::kConfirmation, S::kDevice, kPcDataNone, 0, 0, K::kNone, 0},
    {cnfSetMSN, "cnfSetMSN", C::kConfirmation, S::kDevice, kPcDataNone, 0, 0, K::kNone, 0},
    {cnfSetPreferedDialtone, "cnfSetPreferedDialtone", C::kConfirmation, S::kDevice, kPcDataNone,
     0, 0, K::kNone, 0},
    {cnfSetCallWaitingTone, "cnfSetCallWaitingTone", C::kConfirmation, S::kDevice, kPcDataNone, 0,
     0, K::kNone, 0},
    {cnfSetRingCircuit, "cnfSetRingCircuit", C::kConfirmation, S::kDevice, kPcDataNone, 0, 0,
     K::kNone, 0},
    {cnfSetHotDialList, "cnfSetHotDialList", C::kConfirmation, S::kDevice, kPcDataNone, 0, 0,
     K::kNone, 0},
    {cnfSetDivertData, "cnfSetDivertData", C::kConfirmation, S::kDevice, kPcDataNone, 0, 0,
     K::kNone, 0},
    {cnfSetCLIPCLIR, "cnfSetCLIPCLIR", C::kConfirmation, S::kDevice, kPcDataNone, 0, 0, K::kNone,
     0},
    {cnfSetExternalDiversion, "cnfSetExternalDiversion", C::kConfirmation, S::kDevice,
     kPcDataNone, 0, 0, K::kNone, 0},
    {cnfSettings, "cnfSettings", C::kConfirmation, S::kDevice, kPcDataNone, 0, 0, K::kNone, 0},
    {cnfSetTestTone, "cnfSetTestTone", C::kConfirmation, S::kDevice, kPcDataNone, 0, 0, K::kNone,
     0},
    {cnfService, "cnfService", C::kConfirmation, S::kDevice, kPcDataNone, 0, 0, K::kNone, 0},
    {cnfSetMisc, "cnfSetMisc", C::kConfirmation, S::kDevice, kPcDataNone, 0, 0, K::kNone, 0},
    {cnfSetISDNMisc, "cnfSetISDNMisc", C::kConfirmation, S::kDevice, kPcDataNone, 0, 0, K::kNone,
     0},
    {cnfSetRingLock, "cnfSetRingLock", C::kConfirmation, S::kDevice, kPcDataNone, 0, 0, K::kNone,
     0},
    {cnfUpdateBlockInit, "cnfUpdateBlockInit", C::kConfirmation, S::kDevice, kPcDataNone, 0, 0,
     K::kNone, 0},
    {cnfUpdateLine, "cnfUpdateLine", C::kConfirmation, S::kDevice, kPcDataNone, 0, 0, K::kNone, 0},

    {cnfStatus, "cnfStatus", C::kIndicationConfirmation, S::kPc, 1, 0, 0, K::kNone, 0},
    {cnfDisconnected, "cnfDisconnected", C::kIndicationConfirmation, S::kPc, 1, 0, 0, K::kNone,
     0},
    {cnfWaitingCall, "cnfWaitingCall", C::kIndicationConfirmation, S::kPc, 1, 0, 0, K::kNone, 0},
    {cnfNewChargeInformation, "cnfNewChargeInformation", C::kIndicationConfirmation, S::kPc, 1, 0,
     0, K::kNone, 0},
    {cnfDiverting, "cnfDiverting", C::kIndicationConfirmation, S::kPc, 1, 0, 0, K::kNone, 0},
    {cnfExternalDiversion, "cnfExternalDiversion", C::kIndicationConfirmation, S::kPc, 1, 0, 0,
     K::kNone, 0},
    {cnfNextUpdBlockReady, "cnfNextUpdBlockReady", C::kIndicationConfirmation, S::kNobody,
     kPcDataNone, 0, 0, K::kNone, 0},
};

// Taken from the array itself, so a new row is counted and indexed without another change. Rows
// whose sender is kNobody count too: they keep their name and answer code, but AcceptsPcDataLength
// refuses them.
constexpr size_t kCommandCount = std::size(kCommands);

// Index of each code in kCommands, built once; -1 for unknown codes.
struct CodeIndex {
  // Signed, so that -1 can mark a code without a row; 16 bits hold the position of a row even if
  // all 256 codes were listed.
  std::array<int16_t, 256> index;
  // The array is value-initialized first because a constexpr constructor may not leave a member
  // uninitialized before C++20. The two loops then give the elements their real values.
  constexpr CodeIndex() : index() {
    // This has to come before the rows are entered. An element left at 0 would point to the first
    // row, so the unlisted code 0x00 would be found as reqGetMSN.
    for (auto& i : index) i = -1;
    // Each row stores its position under its own code: reqGetMSN is row 0, so index[0x01] becomes
    // 0, and rspGetMSN follows the 14 requests, so index[0x41] becomes 14. Codes must be unique,
    // since a second row with the same code would replace the first in the index. The order of the
    // rows does not matter here, only to callers that walk the table.
    for (size_t i = 0; i < kCommandCount; ++i) index[kCommands[i].code] = static_cast<int16_t>(i);
  }
};
// Being constexpr, the index is complete before any code runs, so lookups from other static
// initializers work and need no lock. It must stay below kCommands, which its constructor reads.
constexpr CodeIndex kIndex;

}  // namespace

// Does not read the table, whose command_class column is written separately. A new row therefore
// has to carry the class that this function gives for its code, or the two would disagree.
CommandClass ClassOf(uint8_t code) {
  // The shift leaves a value from 0 to 3, so the default branch stands for exactly 3, the codes
  // from 0xC0 up.
  switch (code >> 6) {
    case 0:
      return CommandClass::kRequest;
    case 1:
      return CommandClass::kResponse;
    case 2:
      // Both directions share the top bits 10, and bit 5 separates them: 0x91 (indUpdateLine) has
      // it clear and is a set command, 0xA2 (indWaitingCall) has it set and is an indication.
      return (code & 0x20) ? CommandClass::kIndication : CommandClass::kSetCommand;
    default:
      // Bit 5 is carried over from the confirmed code, because adding 0x40 leaves it alone: 0x89
      // gives 0xC9, confirming a set command, and 0xA2 gives 0xE2, confirming an indication.
      return (code & 0x20) ? CommandClass::kIndicationConfirmation : CommandClass::kConfirmation;
  }
}

// The result points into the constant table, so it stays valid for the whole run and must not be
// freed. Callers have to test for null: 0x0F, for example, lies in the request range but has no
// row.
const CommandInfo* FindCommand(uint8_t code) {
  // No range check is needed, as a uint8_t cannot exceed the 256 elements of the index.
  int16_t i = kIndex.index[code];
  return i < 0 ? nullptr : &kCommands[i];
}

// The count is written unconditionally, so the pointer must not be null.
const CommandInfo* AllCommands(size_t* count) {
  *count = kCommandCount;
  return kCommands;
}

// The result is never null and refers to constant text, so it can be printed or kept without a
// copy.
const char* CommandName(uint8_t code) {
  const CommandInfo* info = FindCommand(code);
  return info ? info->name : "unknown";
}

// Checks only the code and the number of bytes, not their content. For example, indSetMSN passes
// with 240 bytes and fails with 239, and reqIdent passes only with 0.
bool AcceptsPcDataLength(uint8_t code, size_t length) {
  const CommandInfo* info = FindCommand(code);
  // The null test must come first, since the sender is read through the same pointer. Codes that
  // only the device sends, such as rspIdent, and codes nobody sends, such as reqGetCheckCode, end
  // here.
  if (info == nullptr || info->sender != Sender::kPc) return false;
  // The commands with a case of their own are those marked kPcDataVariable. A new row with that
  // mark needs a case here too, otherwise the default branch refuses every length for it.
  switch (code) {
    case indDial:
      return length == 1 || length == 21 || length == 31;
    case indUpdateLine:
      return length >= 1 && length <= frame::kMaxData;
    default:
      // The sign is tested before the cast because the marks are negative: -1 converted to size_t
      // would become the largest possible length instead of meaning that there is none.
      return info->pc_data >= 0 && static_cast<size_t>(info->pc_data) == length;
  }
}

}  // namespace nb
