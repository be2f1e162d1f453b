// The Windows binding of the nine CAPI operations, end to end: Wine's
// capi2032.dll forwards them to Debian's libcapi20, whose rcapi module
// reaches nbsim's CAPI controller (the fixture wine_nbsim; with_nbsim.sh
// puts its .capi20rc into the world's HOME).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "nbcapi/platform/capi_calls.h"
#include "nbcapi/platform/clock.h"
#include "nbcapi/platform/dynamic_library.h"

namespace nb {
namespace {

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<uint32_t>(p[3]) << 24;
}

// LISTEN_REQ as COMMON-ISDN-API 2.0 lays it out: header (length 26, the
// application, command 0x05, REQ 0x80, message number 0x1234), controller 1,
// InfoMask, CIPmask 0 (listen for nothing), CIPmask2, two empty structures.
// In a whole send buffer: libraries may read past the message.
std::vector<uint8_t> ListenRequest(unsigned app_id) {
  std::vector<uint8_t> m = {26, 0, static_cast<uint8_t>(app_id), static_cast<uint8_t>(app_id >> 8),
                            0x05, 0x80, 0x34, 0x12, 1, 0, 0, 0, 0, 0, 0, 0,
                            0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  m.resize(3072, 0);
  return m;
}

TEST(WindowsCapiCallsTest, ALibraryWithoutTheEntryPointsIsRefusedByName) {
  std::string error;
  EXPECT_EQ(DynamicLibrary::Load("no-such-capi.dll", &error), nullptr);
  EXPECT_FALSE(error.empty());
  std::shared_ptr<DynamicLibrary> kernel = DynamicLibrary::Load("kernel32.dll", &error);
  ASSERT_NE(kernel, nullptr) << error;
  CapiCalls calls;
  std::string missing;
  EXPECT_FALSE(calls.Bind(*kernel, &missing));
  EXPECT_EQ(missing, "CAPI_REGISTER");
  EXPECT_FALSE(calls.HasWait());
}

TEST(WindowsCapiCallsTest, TheNineCallsReachTheSimulatorThroughCapi2032) {
  EXPECT_STREQ(CapiCalls::DefaultLibrary(), "capi2032.dll");
  std::string error;
  std::shared_ptr<DynamicLibrary> lib = DynamicLibrary::Load(CapiCalls::DefaultLibrary(), &error);
  ASSERT_NE(lib, nullptr) << error;
  EXPECT_TRUE(DynamicLibrary::IsLoaded("capi2032.dll"));
  CapiCalls calls;
  std::string missing;
  ASSERT_TRUE(calls.Bind(*lib, &missing)) << missing;
  ASSERT_TRUE(calls.HasWait());

  EXPECT_EQ(calls.IsInstalled(), 0u);
  uint8_t profile[64] = {};
  ASSERT_EQ(calls.GetProfile(0, profile), 0u);
  EXPECT_EQ(Le16(profile), 1) << "one controller";
  uint8_t manufacturer[64];
  ASSERT_TRUE(calls.GetManufacturer(0, manufacturer));
  EXPECT_STREQ(reinterpret_cast<const char*>(manufacturer), "Kemlo NB");
  uint8_t version[16] = {};
  ASSERT_TRUE(calls.GetVersion(0, version));
  EXPECT_EQ(Le32(version), 2u);
  EXPECT_EQ(Le32(version + 4), 0u);
  uint8_t serial[8];
  EXPECT_TRUE(calls.GetSerialNumber(0, serial));
  EXPECT_LT(std::strlen(reinterpret_cast<const char*>(serial)), 8u);

  unsigned id = 0;
  ASSERT_EQ(calls.Register(3072, 2, 7, 2048, &id), 0u);
  EXPECT_NE(id, 0u);
  std::unique_ptr<CapiMessageWait> wait = calls.MakeWait(id, lib);
  ASSERT_NE(wait, nullptr);

  // Nothing queued: the wait gives up at its bound, although the library's
  // own wait has none.
  int64_t start = Clock::NowMs();
  EXPECT_EQ(wait->Wait(300), 0x1104u);
  int64_t took = Clock::NowMs() - start;
  EXPECT_GE(took, 300);
  EXPECT_LT(took, 1000);

  std::vector<uint8_t> listen = ListenRequest(id);
  ASSERT_EQ(calls.PutMessage(id, listen.data()), 0u);
  ASSERT_EQ(wait->Wait(3000), 0u);
  uint8_t* message = nullptr;
  ASSERT_EQ(calls.GetCapiMessage(id, &message), 0u);
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(Le16(message), 14) << "LISTEN_CONF: header, controller, Info";
  EXPECT_EQ(message[4], 0x05);
  EXPECT_EQ(message[5], 0x81);
  EXPECT_EQ(Le16(message + 6), 0x1234);
  EXPECT_EQ(Le32(message + 8), 1u);
  EXPECT_EQ(Le16(message + 12), 0) << "Info";

  // The helper is inside CAPI_WAIT_FOR_SIGNAL again; letting go of the wait
  // does not wait for it.
  EXPECT_EQ(wait->Wait(100), 0x1104u);
  start = Clock::NowMs();
  wait.reset();
  EXPECT_LT(Clock::NowMs() - start, 50);
  EXPECT_EQ(calls.Release(id), 0u);
}

}  // namespace
}  // namespace nb
