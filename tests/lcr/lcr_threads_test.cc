// Make_LCRTable shares one compiler: calls from two threads at once must run
// one after the other and each get its own, whole result.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "nbcapi/lcr/lcr_compiler.h"
#include "nbcapi/lcr/lcr_table_file.h"
#include "tests/lcr/lcr_test_util.h"

namespace nb::lcr {
namespace {

// Each thread fills an Outcome of its own, so no lock is needed; entry i of both vectors belongs
// to the same round.
struct Outcome {
  std::vector<int> results;
  std::vector<std::string> files;
};

void CompileMany(const std::string& path, const std::string& dat, Outcome* out) {
  for (int i = 0; i < 25; ++i) {
    CollectingReporter reporter;
    out->results.push_back(Make_LCRTable(path, &reporter));
    // The file is read within the round because the next compilation replaces it.
    out->files.push_back(test::ReadFile(dat));
  }
}

TEST(LcrThreadsTest, ConcurrentCompilationsAreSerialised) {
  const std::string dir = nb::testing::PrivateWorld::Dir("threads");
  // Two sources that differ in every table, so a mix would show.
  std::string a = "[Name]\nA;\n[Provider]\n0 0101;\n[Time]\n1;\n[Restriction]\n1 1;\n[Area]\n";
  std::string b = "[Name]\nB;\n[Provider]\n0;\n9 0109;\n[Time]\n2 9 9;\n[FlagsTimer]\n2 5;\n[Area]\n";
  // Each source gets 150 distinct numbers, 1000 to 1149 for a and 20 to 169 for b. The ranges do
  // not overlap, and a number given twice would make the compilation fail.
  for (int n = 0; n < 150; ++n) {
    a += std::to_string(1000 + n) + " 1;\n";
    b += std::to_string(20 + n) + " 2;\n";
  }
  test::WriteFile(dir + "/a.lcr", a);
  test::WriteFile(dir + "/b.lcr", b);

  Outcome oa, ob;
  std::thread ta(CompileMany, dir + "/a.lcr", dir + "/a.dat", &oa);
  std::thread tb(CompileMany, dir + "/b.lcr", dir + "/b.dat", &ob);
  // Both threads must have ended before their outcomes are read, since nothing else guards the
  // vectors.
  ta.join();
  tb.join();

  for (const auto* o : {&oa, &ob}) {
    const bool is_a = o == &oa;
    SCOPED_TRACE(is_a ? "a" : "b");
    // Every round is decoded, because a mix of the two sources might spoil just one of them.
    for (size_t i = 0; i < o->results.size(); ++i) {
      ASSERT_EQ(o->results[i], 0) << i;
      LcrTableFile file;
      LcrTableContents contents;
      std::string error;
      ASSERT_TRUE(DecodeLcrTableFile(o->files[i], &file, &error)) << error;
      ASSERT_TRUE(DecodeLcrTable(file.table, &contents, &error)) << error;
      EXPECT_EQ(file.name, is_a ? "A" : "B");
      EXPECT_EQ(contents.numbers.size(), 150u);
      EXPECT_EQ(contents.predials[0], is_a ? "0101" : "");
      EXPECT_EQ(contents.predials[9], is_a ? "" : "0109");
      // The line "1 1;" in a bars area 1 for port 1, which is bit 0 of the mask, hence 1.
      EXPECT_EQ(contents.masks[1], is_a ? 1 : 0);
      EXPECT_EQ(contents.flags[2], is_a ? 0 : 5);
    }
  }
}

}  // namespace
}  // namespace nb::lcr
