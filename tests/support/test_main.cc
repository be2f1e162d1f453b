// The main of every C++ test program: the tests run inside a private world.
#include <gtest/gtest.h>

#include "tests/support/private_world.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  nb::testing::PrivateWorld::Enter();
  int rc = RUN_ALL_TESTS();
  nb::testing::PrivateWorld::Leave();
  return rc;
}
