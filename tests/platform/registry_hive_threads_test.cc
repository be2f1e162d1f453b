// Threads of one process sharing the hives: every value written is kept, and
// readers never see a half-changed hive.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "nbcapi/platform/file_io.h"
#include "nbcapi/platform/hive_format.h"
#include "nbcapi/platform/registry_hive.h"
#include "tests/support/private_world.h"

namespace nb {
namespace {

TEST(HiveThreadsTest, ConcurrentWritersAndReadersLoseNothing) {
  const std::string dir = testing::PrivateWorld::Dir("hive_threads");
  const std::string hive = dir + "/user.reg";
  // Set before the threads start and again only after they are joined, because setenv is not safe
  // while another thread reads the environment.
  setenv("NBCAPI_USER_HIVE", hive.c_str(), 1);
  constexpr int kWriters = 3, kEach = 100;
  std::atomic<int> failures{0};
  std::atomic<bool> done{false};
  std::vector<std::thread> threads;
  for (int w = 0; w < kWriters; ++w) {
    // w is captured by value because the loop changes it while the threads run; failures is
    // shared, hence atomic.
    threads.emplace_back([w, &failures] {
      RegKey key;
      if (RegKey::Create(HiveRoot::kCurrentUser, "T\\W" + std::to_string(w), &key) != kRegOk) {
        ++failures;
        return;
      }
      for (int i = 0; i < kEach; ++i) {
        // Rounds 0, 10 and so on to 90 also write a b value while a batch is open. That SetDword's
        // result is not checked here; a lost value shows in the final count.
        if (i % 10 == 0) {
          HiveBatch batch(HiveRoot::kCurrentUser);
          key.SetDword("b" + std::to_string(i), i);
          if (batch.Commit() != kRegOk) ++failures;
        }
        if (key.SetDword("v" + std::to_string(i), static_cast<uint32_t>(i)) != kRegOk) ++failures;
      }
    });
  }
  std::thread reader([&] {
    while (!done) {
      RegKey key;
      // The open can fail until the first writer has created W0, so the reader just tries again.
      if (RegKey::Open(HiveRoot::kCurrentUser, "T\\W0", RegAccess::kRead, &key) != kRegOk) continue;
      std::string name;
      for (uint32_t i = 0; key.EnumValue(i, &name) == kRegOk; ++i) {
      }
    }
  });
  for (std::thread& t : threads) t.join();
  // Set once the writers have ended; without it reader.join() would never return.
  done = true;
  reader.join();
  EXPECT_EQ(0, failures.load());
  std::string text;
  // Parses the file itself, so the check covers what reached the disk.
  ASSERT_EQ(0, ReadWholeFile(hive, &text));
  HiveKey root;
  std::string error;
  ASSERT_TRUE(ParseHive(text, "HKEY_CURRENT_USER", &root, &error)) << error;
  for (int w = 0; w < kWriters; ++w) {
    const HiveKey* k = root.Find("T")->Find("W" + std::to_string(w));
    ASSERT_NE(nullptr, k);
    // 100 v values plus 10 b values: 110 in each writer's key.
    EXPECT_EQ(static_cast<size_t>(kEach + kEach / 10), k->values.size()) << w;
  }
  setenv("NBCAPI_USER_HIVE", (testing::PrivateWorld::Root() + "/config/registry.reg").c_str(), 1);
}

}  // namespace
}  // namespace nb
