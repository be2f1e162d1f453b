/*
 * Checks that an address is traced back to the folder of the binary it was loaded from, for a
 * function of the test program, a function of the C library and a stack variable that belongs to
 * no binary. The expected library folder is worked out separately from the kernel's list of
 * mappings, so the code under test is not compared with itself.
 */
#include "nbcapi/platform/binary_location.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace nb::platform {
namespace {

int FunctionOfThisProgram() { return 42; }

// The file mapped at `address`, read from the kernel's map of the process.
std::string MappedFile(const void* address) {
  auto a = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    std::uintptr_t lo = 0, hi = 0;
    // The range is half open: an address equal to hi already belongs to whatever is mapped next.
    if (std::sscanf(line.c_str(), "%zx-%zx", &lo, &hi) != 2 || a < lo || a >= hi) continue;
    size_t slash = line.find('/');
    return slash == std::string::npos ? "" : line.substr(slash);
  }
  return "";
}

TEST(BinaryLocationTest, NamesTheFolderOfTheProgramOrLibraryHoldingTheCode) {
  std::string program_dir =
      std::filesystem::canonical("/proc/self/exe").parent_path().string();
  EXPECT_EQ(DirectoryOfBinaryContaining(reinterpret_cast<const void*>(&FunctionOfThisProgram)),
            program_dir);

  double (*library_function)(double) = &::cos;  // lives in the C library's math part
  std::string library = MappedFile(reinterpret_cast<const void*>(library_function));
  ASSERT_FALSE(library.empty());
  EXPECT_EQ(DirectoryOfBinaryContaining(reinterpret_cast<const void*>(library_function)),
            std::filesystem::canonical(library).parent_path().string());

  int on_the_stack = 0;
  EXPECT_EQ(DirectoryOfBinaryContaining(&on_the_stack), "");
}

}  // namespace
}  // namespace nb::platform
