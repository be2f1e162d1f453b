/*
 * Copies the outgoing bytes, and publishes the written count before waking whoever waits for it.
 */
#include "nbcapi/serial/write_packet.h"

namespace nb {

CWritePacket::CWritePacket(const uint8_t* data, size_t length)
    : bytes_(data, data + (data != nullptr ? length : 0)) {}

void CWritePacket::Complete(size_t bytes_written) {
  bytes_written_.store(bytes_written);
  completed_.Set();
}

}  // namespace nb
