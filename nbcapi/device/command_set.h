// The command set of the device protocol: one table of every command code,
// shared by the library and the simulator so the two sides cannot disagree.
//
// A message is one frame payload: address byte, command code, data. The two
// top bits of the code classify it:
//
//   0x00-0x3F  request       (req...)  PC -> device, answered by code + 0x40
//   0x40-0x7F  response      (rsp...)  device -> PC
//   0x80-0x9F  set command   (ind...)  PC -> device, confirmed by code + 0x40
//   0xA0-0xBF  indication    (ind...)  device -> PC, confirmed by code + 0x40
//   0xC0-0xDF  confirmation  (cnf...)  device -> PC, of a set command
//   0xE0-0xFF  confirmation  (cnf...)  PC -> device, of an indication
//
// The first data byte of every response and confirmation is a status byte,
// 0 for success; cnfDial alone carries an extra value first and the status
// second. Confirmations the PC sends carry one byte: 0 accepted, 0xFF not
// supported.
//
// The API is deliberately small and stable: the Command constants, the
// CommandInfo table with FindCommand/AllCommands, and the few helpers below.
// Everything is constant data; any thread may call.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nb {

// Every command code the system knows, by the name the system uses for it.
enum Command : uint8_t {
  // Requests (PC).
  reqGetMSN = 0x01,
  reqGetPreferedDialtone = 0x02,
  reqGetCallWaitingTone = 0x03,
  reqGetRingCircuit = 0x04,
  reqGetHotDialList = 0x05,
  reqGetDivertData = 0x06,
  reqGetCLIPCLIR = 0x07,
  reqGetExternalDiversion = 0x08,
  reqIdent = 0x09,
  reqGetCheckCode = 0x0A,
  reqGetChargeScore = 0x0B,
  reqGetMisc = 0x0C,
  reqGetISDNMisc = 0x0D,
  reqGetRingLock = 0x0E,
  // Responses (device).
  rspGetMSN = 0x41,
  rspGetPreferedDialtone = 0x42,
  rspGetCallWaitingTone = 0x43,
  rspGetRingCircuit = 0x44,
  rspGetHotDialList = 0x45,
  rspGetDivertData = 0x46,
  rspGetCLIPCLIR = 0x47,
  rspGetExternalDiversion = 0x48,
  rspIdent = 0x49,
  rspGetCheckCode = 0x4A,
  rspGetChargeScore = 0x4B,
  rspGetMisc = 0x4C,
  rspGetISDNMisc = 0x4D,
  rspGetRingLock = 0x4E,
  // Set and control commands (PC).
  indDial = 0x80,
  indSetMSN = 0x81,
  indSetPreferedDialtone = 0x82,
  indSetCallWaitingTone = 0x83,
  indSetRingCircuit = 0x84,
  indSetHotDialList = 0x85,
  indSetDivertData = 0x86,
  indSetCLIPCLIR = 0x87,
  indSetExternalDiversion = 0x88,
  indSettings = 0x89,
  indSetTestTone = 0x8A,
  indService = 0x8B,
  indSetMisc = 0x8C,
  indSetISDNMisc = 0x8D,
  indSetRingLock = 0x8E,
  indUpdateBlockInit = 0x90,
  indUpdateLine = 0x91,
  // Indications (device).
  indStatus = 0xA0,
  indDisconnected = 0xA1,
  indWaitingCall = 0xA2,
  indNewChargeInformation = 0xA3,
  indDiverting = 0xA4,
  indExternalDiversion = 0xA5,
  indNextUpdBlockReady = 0xB0,
  // Confirmations of set commands (device).
  cnfDial = 0xC0,
  cnfSetMSN = 0xC1,
  cnfSetPreferedDialtone = 0xC2,
  cnfSetCallWaitingTone = 0xC3,
  cnfSetRingCircuit = 0xC4,
  cnfSetHotDialList = 0xC5,
  cnfSetDivertData = 0xC6,
  cnfSetCLIPCLIR = 0xC7,
  cnfSetExternalDiversion = 0xC8,
  cnfSettings = 0xC9,
  cnfSetTestTone = 0xCA,
  cnfService = 0xCB,
  cnfSetMisc = 0xCC,
  cnfSetISDNMisc = 0xCD,
  cnfSetRingLock = 0xCE,
  cnfUpdateBlockInit = 0xD0,
  cnfUpdateLine = 0xD1,
  // Confirmations of indications (PC).
  cnfStatus = 0xE0,
  cnfDisconnected = 0xE1,
  cnfWaitingCall = 0xE2,
  cnfNewChargeInformation = 0xE3,
  cnfDiverting = 0xE4,
  cnfExternalDiversion = 0xE5,
  cnfNextUpdBlockReady = 0xF0,
};

// The class of a code, from its two top bits (and bit 5 for the 10 and 11
// groups). Defined for every byte value, listed or not.
enum class CommandClass : uint8_t {
  kRequest,                  // 0x00-0x3F
  kResponse,                 // 0x40-0x7F
  kSetCommand,               // 0x80-0x9F
  kIndication,               // 0xA0-0xBF
  kConfirmation,             // 0xC0-0xDF, of a set command
  kIndicationConfirmation,   // 0xE0-0xFF, of an indication
};
CommandClass ClassOf(uint8_t code);

// Who sends the command in this system.
enum class Sender : uint8_t { kPc, kDevice, kNobody };

// How the PC keeps the data of a response it receives (the answer block
// handed to the waiting request, see message_router.h).
enum class AnswerKeep : uint8_t {
  kNone,            // not a response the PC receives
  kStatusOnly,      // status byte only
  kRecord,          // status, then a record of `keep_size` bytes
  kAllData,         // every data byte, status included, at most `keep_size`
  kCheckCode,       // the first data byte is the check code; counts as success
};

// The answer data a confirmation carries (for the PC's own confirmations:
// the one byte it sends).
inline constexpr uint8_t kConfirmAccepted = 0x00;
inline constexpr uint8_t kConfirmNotSupported = 0xFF;

// The offset the answer code lies above its request, set command or
// indication code.
inline constexpr uint8_t kAnswerOffset = 0x40;

// Marks of `pc_data` below.
inline constexpr int kPcDataNone = -1;      // the PC never sends this code
inline constexpr int kPcDataVariable = -2;  // see AcceptsPcDataLength

struct CommandInfo {
  uint8_t code;
  const char* name;        // the system's name, e.g. "reqIdent"
  CommandClass command_class;
  Sender sender;
  int pc_data;             // data bytes the PC sends, or a mark above
  int timeout_ms;          // response wait per attempt; 0 where nothing is awaited
  uint8_t answer;          // the code that answers it, 0 for none
  AnswerKeep keep;         // for responses: how the PC keeps their data
  uint16_t keep_size;      // for kRecord and kAllData
};

// The entry for `code`, or null for a code the system does not know.
const CommandInfo* FindCommand(uint8_t code);

// The whole table, ordered by code; *count receives the number of entries.
const CommandInfo* AllCommands(size_t* count);

// The name of `code`, or "unknown" for a code not in the table.
const char* CommandName(uint8_t code);

// True when the PC may send `code` with `length` data bytes: the fixed length
// of the table, or for indDial 1 (hang up), 21 or 31 (dial), for
// indUpdateLine 1 to 1022 (one line of an update block). False for codes the
// PC never sends.
bool AcceptsPcDataLength(uint8_t code, size_t length);

}  // namespace nb
