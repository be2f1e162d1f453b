// One CAPI message in decoded form, and its encoder and decoder
// (layout in capi_format.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace nb {

struct CapiMessage {
  // A new message: MANUFACTURER_REQ with ManuID "KEM!" and everything else
  // 0 or absent.
  CapiMessage();

  uint16_t app_id = 0;
  uint8_t command;
  uint8_t subcommand;
  uint16_t number = 0;
  uint32_t address = 0;  // controller, PLCI or NCCI

  uint16_t info = 0;
  uint32_t info_mask = 0;
  uint32_t cip_mask = 0;
  uint32_t cip_mask2 = 0;
  uint32_t manu_id;
  uint32_t klass = 0;  // Class
  uint32_t function = 0;
  // Structures: empty means absent.
  std::vector<uint8_t> calling_party_number;
  std::vector<uint8_t> calling_party_subaddress;
  std::vector<uint8_t> manu_data;

  bool operator==(const CapiMessage& other) const;
};

// "KEM!" as the little-endian double word it is sent as.
extern const uint32_t kKemManuId;

// Encodes `message` (its LISTEN_REQ/CONF and MANUFACTURER_* parameters; any
// other command is sent as header and address) into `*out`. False, `*out`
// unchanged, when the message would not fit the 3072-byte send buffer.
bool EncodeCapiMessage(const CapiMessage& message, std::vector<uint8_t>* out);

// Decodes `length` bytes. The length field must lie within `length` and be at
// least the header; the parameters of the messages above must be whole. Other
// commands keep only their header, address and (for confirmations) Info.
// False with `*error` set on a malformed message; `*message` is then
// unspecified.
bool DecodeCapiMessage(const uint8_t* data, size_t length, CapiMessage* message,
                       std::string* error);

}  // namespace nb
