// Layout of a COMMON-ISDN-API 2.0 message and the values this system uses.
//
//   offset  size  field
//   0       2     total length, header included (LE16)
//   2       2     application id (LE16)
//   4       1     command
//   5       1     subcommand: 0x80 REQ, 0x81 CONF, 0x82 IND, 0x83 RESP
//   6       2     message number (LE16)
//   8       4     address: controller, PLCI or NCCI (LE32)
//   12      ...   the command's parameters, in the standard's order
//
// Parameters: bytes, words and double words little-endian. A structure is a
// length byte and that many bytes, or 0xFF, a LE16 length and the bytes (for
// 255 bytes and more); an absent (empty) structure is the single byte 0.
//
//   LISTEN_REQ        Controller(4) InfoMask(4) CIPmask(4) CIPmask2(4)
//                     CallingPartyNumber(struct) CallingPartySubaddress(struct)
//   LISTEN_CONF       Controller(4) Info(2)
//   MANUFACTURER_*    Controller(4) ManuID(4) Class(4) Function(4) ManuData(struct)
//   other CONF        address(4) Info(2) (DATA_B3_CONF: NCCI(4) handle(2) Info(2))
#pragma once

#include <cstddef>
#include <cstdint>

namespace nb::capi {

inline constexpr size_t kHeaderSize = 8;
inline constexpr size_t kAddressOffset = 8;
inline constexpr size_t kParamsOffset = 12;
// The send buffer, and the message buffer size given at registration.
inline constexpr size_t kMaxMessageSize = 3072;
// Structures this long and longer take the long form.
inline constexpr size_t kLongStructMin = 255;
inline constexpr uint8_t kLongStructMark = 0xFF;

// Subcommands.
inline constexpr uint8_t kReq = 0x80;
inline constexpr uint8_t kConf = 0x81;
inline constexpr uint8_t kInd = 0x82;
inline constexpr uint8_t kResp = 0x83;

// Commands.
inline constexpr uint8_t kAlert = 0x01;
inline constexpr uint8_t kConnect = 0x02;
inline constexpr uint8_t kConnectActive = 0x03;
inline constexpr uint8_t kDisconnect = 0x04;
inline constexpr uint8_t kListen = 0x05;
inline constexpr uint8_t kInfo = 0x08;
inline constexpr uint8_t kSelectBProtocol = 0x41;
inline constexpr uint8_t kFacility = 0x80;
inline constexpr uint8_t kConnectB3 = 0x82;
inline constexpr uint8_t kConnectB3Active = 0x83;
inline constexpr uint8_t kDisconnectB3 = 0x84;
inline constexpr uint8_t kDataB3 = 0x86;
inline constexpr uint8_t kResetB3 = 0x87;
inline constexpr uint8_t kConnectB3T90Active = 0x88;
inline constexpr uint8_t kManufacturer = 0xFF;

// Result codes of the CAPI calls.
inline constexpr unsigned kNoError = 0x0000;
inline constexpr unsigned kNotInstalled = 0x1009;     // CAPI_INSTALLED: no CAPI
inline constexpr unsigned kQueueEmpty = 0x1104;       // CAPI_GET_MESSAGE: nothing queued
inline constexpr unsigned kGetNotInstalled = 0x1109;  // CAPI_GET_MESSAGE: CAPI gone

// Registration values: message buffer, logical connections, B3 blocks, block size.
inline constexpr unsigned kRegisterBufferSize = 3072;
inline constexpr unsigned kRegisterMaxLogicalConnections = 2;
inline constexpr unsigned kRegisterMaxB3Blocks = 7;
inline constexpr unsigned kRegisterB3BlockSize = 2048;

// Buffers of the information calls.
inline constexpr size_t kManufacturerSize = 64;
inline constexpr size_t kProfileSize = 64;
inline constexpr size_t kVersionSize = 16;
inline constexpr size_t kSerialSize = 8;

}  // namespace nb::capi
