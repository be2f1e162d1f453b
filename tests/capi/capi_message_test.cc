/*
 * Checks the CAPI message encoder and decoder against literal bytes, without a CAPI library or
 * controller. Messages are built as CapiMessage values, encoded and compared with the wire form,
 * and two of the tests decode the result again to see that nothing was lost. The other tests start
 * from raw bytes, cut, altered or written by hand, and look at what the decoder accepts and which
 * fields it fills. No state passes between tests, so they can run in any order.
 */
#include "nbcapi/capi/capi_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nbcapi/capi/capi_format.h"

namespace nb {
namespace {

using Bytes = std::vector<uint8_t>;

// Leaves command, subcommand and manu_id at their defaults, so the byte tables below also depend
// on what a new CapiMessage holds.
CapiMessage ManufacturerReq(uint16_t app, uint16_t number, Bytes data) {
  CapiMessage m;
  m.app_id = app;
  m.number = number;
  m.address = 1;
  m.function = 0x61;
  m.manu_data = std::move(data);
  return m;
}

TEST(CapiMessageTest, EncodesTheKnownMessagesByteForByte) {
  CapiMessage listen;
  listen.command = capi::kListen;
  listen.app_id = 1;
  listen.number = 0x1234;
  listen.address = 1;
  listen.info_mask = 0x3FF;
  listen.cip_mask = 0x11FFF;
  CapiMessage conf;
  conf.command = capi::kListen;
  conf.subcommand = capi::kConf;
  conf.app_id = 1;
  conf.number = 0x1234;
  conf.address = 1;
  conf.info = 0x2002;
  struct Case {
    const char* name;
    CapiMessage message;
    Bytes expected;
  };
  // All numbers are little-endian: 0x1234 becomes 34 12 and the mask 0x11FFF becomes FF 1F 01 00.
  // In the first case the data's length byte stands at offset 24, so the total is 24 + 1 + 3 = 28,
  // the leading 0x1C.
  const Case cases[] = {
      {"open channel, message 5 of application 1", ManufacturerReq(1, 5, {0x01, 0x00, 0x00}),
       {0x1C, 0x00, 0x01, 0x00, 0xFF, 0x80, 0x05, 0x00, 0x01, 0x00, 0x00, 0x00, 0x4B, 0x45,
        0x4D, 0x21, 0x00, 0x00, 0x00, 0x00, 0x61, 0x00, 0x00, 0x00, 0x03, 0x01, 0x00, 0x00}},
      {"listen request", listen,
       {0x1A, 0x00, 0x01, 0x00, 0x05, 0x80, 0x34, 0x12, 0x01, 0x00, 0x00, 0x00, 0xFF,
        0x03, 0x00, 0x00, 0xFF, 0x1F, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {"listen confirmation", conf,
       {0x0E, 0x00, 0x01, 0x00, 0x05, 0x81, 0x34, 0x12, 0x01, 0x00, 0x00, 0x00, 0x02, 0x20}},
  };
  for (const Case& c : cases) {
    Bytes out;
    ASSERT_TRUE(EncodeCapiMessage(c.message, &out)) << c.name;
    EXPECT_EQ(out, c.expected) << c.name;
    CapiMessage back;
    std::string error;
    ASSERT_TRUE(DecodeCapiMessage(out.data(), out.size(), &back, &error)) << c.name << error;
    EXPECT_TRUE(back == c.message) << c.name;
  }
}

TEST(CapiMessageTest, NewMessageIsAManufacturerRequestFromKem) {
  CapiMessage m;
  EXPECT_EQ(m.command, 0xFF);
  EXPECT_EQ(m.subcommand, 0x80);
  EXPECT_EQ(m.manu_id, 0x214D454Bu);  // "KEM!" read little-endian
  EXPECT_EQ(m.number, 0);
  EXPECT_TRUE(m.manu_data.empty());
}

TEST(CapiMessageTest, StructuresTakeTheLongFormFrom255Bytes) {
  struct Case {
    size_t size;
    Bytes prefix;  // what precedes the structure's bytes
  };
  // A single length byte reaches 254, because 0xFF announces a 16-bit length in the next two
  // bytes. So 255 needs FF FF 00, and 1000 (0x03E8) becomes FF E8 03.
  const Case cases[] = {
      {0, {0x00}},
      {1, {0x01}},
      {254, {0xFE}},
      {255, {0xFF, 0xFF, 0x00}},
      {1000, {0xFF, 0xE8, 0x03}},
  };
  for (const Case& c : cases) {
    Bytes data(c.size);
    // Neighbouring bytes differ, so data shifted by a wrong prefix length would not compare equal.
    for (size_t i = 0; i < c.size; ++i) data[i] = static_cast<uint8_t>(i * 7);
    CapiMessage m = ManufacturerReq(3, 9, data);
    Bytes out;
    ASSERT_TRUE(EncodeCapiMessage(m, &out)) << c.size;
    ASSERT_EQ(out.size(), 24 + c.prefix.size() + c.size) << c.size;
    // The length field counts the whole message, itself included: 1000 data bytes give 24 + 3 +
    // 1000 = 1027, stored as 03 04.
    EXPECT_EQ(out[0] | (out[1] << 8), static_cast<int>(out.size())) << c.size;
    EXPECT_EQ(Bytes(out.begin() + 24, out.begin() + 24 + c.prefix.size()), c.prefix) << c.size;
    CapiMessage back;
    std::string error;
    ASSERT_TRUE(DecodeCapiMessage(out.data(), out.size(), &back, &error)) << c.size;
    EXPECT_EQ(back.manu_data, data) << c.size;
  }
}

TEST(CapiMessageTest, RefusesWhatDoesNotFitTheSendBuffer) {
  // 24 bytes before the structure, 3 for its long length: 3045 bytes fit.
  Bytes out;
  EXPECT_TRUE(EncodeCapiMessage(ManufacturerReq(1, 1, Bytes(3045)), &out));
  EXPECT_EQ(out.size(), 3072u);
  // One byte more would make 3073. The marker byte shows that a refused encode leaves the caller's
  // buffer as it was.
  Bytes untouched = {0xAA};
  EXPECT_FALSE(EncodeCapiMessage(ManufacturerReq(1, 1, Bytes(3046)), &untouched));
  EXPECT_EQ(untouched, Bytes{0xAA});
}

TEST(CapiMessageTest, EveryTruncationIsRefusedAndEveryMutationIsSafe) {
  Bytes good;
  ASSERT_TRUE(EncodeCapiMessage(ManufacturerReq(1, 5, {0x04, 0x00, 0x03, 0x41, 0x42, 0x43}),
                                &good));
  for (size_t n = 0; n < good.size(); ++n) {
    // Keep the length field honest about the bytes given, so the parameter
    // checks are what refuse it.
    Bytes cut(good.begin(), good.begin() + n);
    // Cuts of 0 and 1 bytes have no complete length field to rewrite. The whole message is 31
    // bytes, so the high byte is 0 for each cut.
    if (n >= 2) {
      cut[0] = static_cast<uint8_t>(n);
      cut[1] = 0;
    }
    CapiMessage m;
    std::string error;
    EXPECT_FALSE(DecodeCapiMessage(cut.data(), cut.size(), &m, &error)) << "length " << n;
    EXPECT_FALSE(error.empty()) << "length " << n;
  }
  for (size_t i = 0; i < good.size(); ++i) {
    // Either outcome is accepted here, since some changes still give a well-formed message. With
    // 0xFF at offset 24, the following 04 00 reads as a long length of 4, which exactly covers the
    // remaining 03 41 42 43.
    for (int v : {0x00, 0x01, 0x7F, 0xFE, 0xFF}) {
      Bytes mutated = good;
      mutated[i] = static_cast<uint8_t>(v);
      CapiMessage m;
      std::string error;
      if (DecodeCapiMessage(mutated.data(), mutated.size(), &m, &error)) {
        EXPECT_LE(m.manu_data.size(), mutated.size()) << i << "=" << v;
      }
    }
  }
}

TEST(CapiMessageTest, OtherMessagesKeepHeaderAddressAndInfo) {
  struct Case {
    const char* name;
    Bytes bytes;
    uint8_t command;
    uint8_t subcommand;
    uint32_t address;
    uint16_t info;
  };
  // Where Info lies depends on the message: CONNECT_CONF has it at offset 12, but DATA_B3_CONF has
  // a data handle there (0x0033) and Info at 14 (0x3002). The 0x3400 in DISCONNECT_IND is a
  // reason, not an Info, so info must stay 0, as it must when the message ends after the address.
  const Case cases[] = {
      {"CONNECT_CONF", {0x0E, 0, 1, 0, 0x02, 0x81, 7, 0, 0x01, 0x01, 0, 0, 0x01, 0x20}, 0x02, 0x81,
       0x101, 0x2001},
      {"DATA_B3_CONF", {0x10, 0, 1, 0, 0x86, 0x81, 7, 0, 0x01, 0x01, 1, 0, 0x33, 0x00, 0x02, 0x30},
       0x86, 0x81, 0x10101, 0x3002},
      {"DISCONNECT_IND", {0x0E, 0, 1, 0, 0x04, 0x82, 7, 0, 0x01, 0x01, 0, 0, 0x00, 0x34}, 0x04,
       0x82, 0x101, 0},
      {"header and address only", {0x0C, 0, 1, 0, 0x01, 0x81, 7, 0, 0x02, 0, 0, 0}, 0x01, 0x81, 2,
       0},
  };
  for (const Case& c : cases) {
    CapiMessage m;
    std::string error;
    ASSERT_TRUE(DecodeCapiMessage(c.bytes.data(), c.bytes.size(), &m, &error)) << c.name;
    EXPECT_EQ(m.command, c.command) << c.name;
    EXPECT_EQ(m.subcommand, c.subcommand) << c.name;
    EXPECT_EQ(m.number, 7) << c.name;
    EXPECT_EQ(m.address, c.address) << c.name;
    EXPECT_EQ(m.info, c.info) << c.name;
  }
  // A length field that claims more than was received, or less than a header.
  const Bytes too_long = {0x20, 0, 1, 0, 0x02, 0x81, 7, 0, 1, 0, 0, 0, 0, 0};
  // Both arrays hold 14 bytes: the one above claims 32, this one 4, which is less than the 8-byte
  // header.
  const Bytes too_short = {0x04, 0, 1, 0, 0x02, 0x81, 7, 0, 1, 0, 0, 0, 0, 0};
  for (const Bytes* b : {&too_long, &too_short}) {
    CapiMessage m;
    std::string error;
    EXPECT_FALSE(DecodeCapiMessage(b->data(), b->size(), &m, &error));
  }
}

}  // namespace
}  // namespace nb
