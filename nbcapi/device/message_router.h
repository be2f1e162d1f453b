// Routing of a received message (one decoded frame payload) by its command
// code. The port object calls RouteMessage for every complete frame on its
// reader thread and implements MessageSink:
//
//   0x41-0x4E responses      -> OnAnswer: status, code and the kept block
//   other 0x40-0x7F          -> dropped, nobody is woken
//   0xC0-0xFF confirmations  -> OnAnswer: status, code (cnfDial: extra value)
//   0x00-0x3F device request -> refused: SendConfirmation(code, 0xFF), i.e.
//                               code + 0x40 with the data byte 0xFF
//   0xA0-0xA5, 0xB0          -> OnIndication (the handler confirms itself)
//   other 0x80-0xBF          -> refused like a device request
//
// Messages the device initiates never reach OnAnswer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nb {

// An answer for the waiting request. Pointers are into the caller's payload
// and valid only during OnAnswer; copy what is kept.
struct Answer {
  uint8_t code = 0;       // the response or confirmation code
  int status = 0;         // the status byte, 0 for success
  // cnfDial: its extra value (first data byte); rspGetCheckCode: the check
  // code (the request then counts as successful); otherwise 0.
  uint32_t extra = 0;
  // The kept data, by the response's AnswerKeep rule (command_set.h):
  //   kRecord:  the record after the status byte, at most record_size bytes;
  //             fewer when the response was short (the keeper fills the
  //             missing bytes with zeros; none at all means "no record");
  //   kAllData: every data byte, status included, at most the table's size;
  //   else:     none (block null, block_size 0).
  const uint8_t* block = nullptr;
  size_t block_size = 0;
  size_t record_size = 0;  // kRecord: the full record size; else 0
};

// What the router calls. All calls come on the thread that calls
// RouteMessage (the link's reader thread) and must not block for long.
class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // A response or confirmation for the waiting request: store it and wake
  // the requester.
  virtual void OnAnswer(const Answer& answer) = 0;
  // A device indication that has a handler (0xA0-0xA5, 0xB0); `data` is the
  // payload after the command code (`size` may be 0), valid during the call.
  virtual void OnIndication(uint8_t code, const uint8_t* data, size_t size) = 0;
  // Send `code` + 0x40 with the one data byte `byte`, without waiting for an
  // answer. Runs on the reader thread, so it must never wait for a request
  // in progress (that request waits for this thread).
  virtual void SendConfirmation(uint8_t code, uint8_t byte) = 0;
};

// What RouteMessage did with a message.
enum class RouteResult {
  kAnswer,      // OnAnswer was called
  kIndication,  // OnIndication was called
  kRefused,     // SendConfirmation(code, 0xFF) was called
  kDropped,     // unknown response code: nothing was called
  kMalformed,   // too short to route (no command code, or an answer without
                // its status byte): nothing was called
};

// Routes one payload (address byte, command code, data). The address byte is
// not checked. Never reads beyond `size`.
RouteResult RouteMessage(const uint8_t* payload, size_t size, MessageSink* sink);

}  // namespace nb
