/*
 * Sorts one decoded payload by its command code and hands it to the sink as an answer, an
 * indication or a refusal. RouteMessage splits off the code and the data, and two helpers turn the
 * data of responses and confirmations into an Answer. No data bytes are copied, so an Answer's
 * block points into the caller's payload. Malformed and dropped messages return before the sink is
 * called.
 */
#include "nbcapi/device/message_router.h"

#include <algorithm>

#include "nbcapi/device/command_set.h"
#include "nbcapi/device/frame_format.h"

namespace nb {
namespace {

RouteResult RouteResponse(uint8_t code, const uint8_t* data, size_t size, MessageSink* sink) {
  const CommandInfo* info = FindCommand(code);
  if (info == nullptr || info->command_class != CommandClass::kResponse) {
    return RouteResult::kDropped;
  }
  if (size == 0) return RouteResult::kMalformed;  // no status byte
  Answer answer;
  answer.code = code;
  answer.status = data[0];
  switch (info->keep) {
    case AnswerKeep::kRecord:
      answer.block = data + 1;
      // size - 1 leaves out the status byte. With keep_size 40 and 11 data bytes, block_size is 10
      // while record_size stays 40, which tells the keeper how far to fill up.
      answer.block_size = std::min<size_t>(size - 1, info->keep_size);
      answer.record_size = info->keep_size;
      break;
    case AnswerKeep::kAllData:
      answer.block = data;
      answer.block_size = std::min<size_t>(size, info->keep_size);
      break;
    case AnswerKeep::kCheckCode:
      // The first byte is the check code here, not a status; passed on as a status, a nonzero code
      // would look like a failure.
      answer.status = 0;
      answer.extra = data[0];
      break;
    case AnswerKeep::kStatusOnly:
    case AnswerKeep::kNone:
      break;
  }
  sink->OnAnswer(answer);
  return RouteResult::kAnswer;
}

RouteResult RouteConfirmation(uint8_t code, const uint8_t* data, size_t size,
                              MessageSink* sink) {
  Answer answer;
  answer.code = code;
  // cnfDial carries its extra value before the status, so it needs two bytes where the others need
  // one.
  if (code == cnfDial) {
    if (size < 2) return RouteResult::kMalformed;
    answer.extra = data[0];
    answer.status = data[1];
  } else {
    if (size < 1) return RouteResult::kMalformed;
    answer.status = data[0];
  }
  sink->OnAnswer(answer);
  return RouteResult::kAnswer;
}

bool HasHandler(uint8_t code) {
  return (code >= indStatus && code <= indExternalDiversion) || code == indNextUpdBlockReady;
}

}  // namespace

RouteResult RouteMessage(const uint8_t* payload, size_t size, MessageSink* sink) {
  if (size <= frame::kCommandOffset) return RouteResult::kMalformed;
  uint8_t code = payload[frame::kCommandOffset];
  const uint8_t* data = payload + frame::kDataOffset;
  size_t data_size = size - frame::kDataOffset;
  switch (ClassOf(code)) {
    case CommandClass::kResponse:
      return RouteResponse(code, data, data_size, sink);
    case CommandClass::kConfirmation:
    case CommandClass::kIndicationConfirmation:
      return RouteConfirmation(code, data, data_size, sink);
    case CommandClass::kIndication:
      if (HasHandler(code)) {
        sink->OnIndication(code, data, data_size);
        return RouteResult::kIndication;
      }
      break;
    case CommandClass::kRequest:
    case CommandClass::kSetCommand:
      break;
  }
  // Requests, set commands and indications without a handler end here, so the device gets a reply
  // to them too.
  sink->SendConfirmation(code, kConfirmNotSupported);
  return RouteResult::kRefused;
}

}  // namespace nb
