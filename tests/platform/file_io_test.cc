// ReadWholeFile on what a hand-edited path may name: only regular files are
// read; a FIFO, a device, a folder or a file beyond the limit give an error at
// once instead of a hang or an exhausted memory.
#include "nbcapi/platform/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "nbcapi/config/settings.h"
#include "tests/support/private_world.h"

namespace nb {
namespace {

TEST(ReadWholeFileTest, ReadsRegularFilesOnly) {
  const std::string dir = testing::PrivateWorld::Dir("read_whole");
  const std::string file = dir + "/plain", fifo = dir + "/fifo", big = dir + "/big";
  ASSERT_EQ(ReplaceFileAtomically(file, std::string("a\0b", 3), 0600), 0);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int fd = ::open(big.c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, static_cast<off_t>(kMaxWholeFile) + 1), 0);  // sparse
  ::close(fd);

  struct Case {
    const char* name;
    std::string path;
    int error;
    std::string content;
  } cases[] = {
      {"regular file", file, 0, std::string("a\0b", 3)},
      {"missing", dir + "/none", ENOENT, ""},
      {"folder", dir, EISDIR, ""},
      {"FIFO without a writer", fifo, EINVAL, ""},
      {"endless device", "/dev/zero", EINVAL, ""},
      {"beyond the limit", big, EFBIG, ""},
  };
  for (const Case& c : cases) {
    std::string out = "stale";
    EXPECT_EQ(ReadWholeFile(c.path, &out), c.error) << c.name;
    EXPECT_EQ(out, c.content) << c.name;
  }
}

TEST(ReadWholeFileTest, SettingsFileNamingAFifoReadsNothingAndGoesOn) {
  const std::string fifo = testing::PrivateWorld::Dir("settings_fifo") + "/Datis K200 DSL.nbd";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  CSettings settings("49", nullptr);
  settings.Files.Configuration = fifo;
  settings.General.Company = "kept";
  EXPECT_TRUE(settings.LeseDatei());  // nothing to read, as for a missing file
  EXPECT_EQ(settings.General.Company, "kept");
}

}  // namespace
}  // namespace nb
