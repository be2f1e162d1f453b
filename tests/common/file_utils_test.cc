/*
 * Runs the path helpers JoinPath, CreateDirectories, FileExists, IsDirectory, FindFile and
 * SpecialFolder, most of them against a real tree on disk. The tests that touch the disk share a
 * fixture whose root_ folder is requested under the name of the running test, so two tests do not
 * build in the same place. Each of them lays out its files, folders and links with std::filesystem
 * first, then calls the helper and compares the outcome. Where inputs sit in a table, the text
 * streamed after the check identifies the failing row.
 */
#include "nbcapi/common/file_utils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/private_world.h"
#include "tests/support/scoped_env.h"

namespace nb {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;

// The parent folders come first because an ofstream does not create them, and a failed open would
// go unnoticed here.
void Touch(const std::string& path) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << "x";
}

class FileUtilsTest : public ::testing::Test {
 protected:
  // Initialised while gtest constructs the fixture, when current_test_info() already points at the
  // running test. It is null outside a test.
  std::string root_ = testing::PrivateWorld::Dir(
      std::string("files-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
};

// The rows fix the rule: a slash is added only if neither side brings one, and if both do, both
// stay, as in "/daten//Anrufe.dbf". An empty name returns the directory without a trailing slash.
// An empty directory returns nothing, so "x" cannot turn into "/x".
TEST(JoinPathTest, AddsOneSeparatorAndNeverMakesARootPath) {
  struct Case {
    const char* directory;
    const char* name;
    const char* expected;
  } cases[] = {
      {"/daten", "Anrufe.dbf", "/daten/Anrufe.dbf"},
      {"/daten/", "/Anrufe.dbf", "/daten//Anrufe.dbf"},
      {"/daten/", "Anrufe.dbf", "/daten/Anrufe.dbf"},
      {"/daten", "/Anrufe.dbf", "/daten/Anrufe.dbf"},
      {"/daten", "", "/daten"},
      {"daten", "sub/x", "daten/sub/x"},
      {"", "x", ""},
      {"", "/x", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JoinPath(c.directory, c.name), c.expected)
        << "'" << c.directory << "' + '" << c.name << "'";
  }
}

TEST_F(FileUtilsTest, CreateDirectoriesMakesEveryFolderBeforeTheLastSeparator) {
  // The doubled slash must not produce an unnamed folder, and "file.txt" after the last separator
  // is left alone.
  EXPECT_TRUE(CreateDirectories(root_ + "/A//B/C/file.txt"));
  EXPECT_TRUE(fs::is_directory(root_ + "/A"));
  EXPECT_TRUE(fs::is_directory(root_ + "/A/B"));
  EXPECT_TRUE(fs::is_directory(root_ + "/A/B/C"));
  EXPECT_FALSE(fs::exists(root_ + "/A/B/C/file.txt"));

  // The trailing slash puts E before the last separator, so E is created as well as D.
  EXPECT_TRUE(CreateDirectories(root_ + "/D/E/"));
  EXPECT_TRUE(fs::is_directory(root_ + "/D/E"));

  // A file in the way: nothing below it, no error, the file stays a file.
  Touch(root_ + "/F");
  EXPECT_TRUE(CreateDirectories(root_ + "/F/G/H"));
  EXPECT_TRUE(fs::is_regular_file(root_ + "/F"));

  // Neither path names a folder to make, and both count as success.
  EXPECT_TRUE(CreateDirectories(""));
  EXPECT_TRUE(CreateDirectories("/"));
}

TEST_F(FileUtilsTest, FileExistsAndIsDirectoryTellTheKindsApart) {
  Touch(root_ + "/file");
  fs::create_directories(root_ + "/dir");
  // The target is never created; a symlink may be made without one, which leaves the link
  // dangling.
  fs::create_symlink(root_ + "/gone", root_ + "/dangling");
  fs::create_symlink(root_ + "/dir", root_ + "/dirlink");
  struct Case {
    std::string path;
    bool exists;
    bool directory;
  } cases[] = {
      {root_ + "/file", true, false},
      {root_ + "/dir", true, true},
      {root_ + "/dir/", true, true},
      {root_ + "/dirlink", true, true},
      {root_ + "/dangling", true, true},  // a dangling link is an entry, its target is missing
      {root_ + "/missing", false, true},  // a missing path counts as a folder
      {root_ + "/file/below", false, true},
      {"", false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileExists(c.path), c.exists) << c.path;
    EXPECT_EQ(IsDirectory(c.path), c.directory) << c.path;
  }
}

TEST_F(FileUtilsTest, FindFileLooksHereFirstThenDepthFirst) {
  std::string top = root_ + "/top";
  // The same name one level down in "a" must lose against the copy in the top folder.
  Touch(top + "/here.dbf");
  Touch(top + "/a/here.dbf");
  Touch(top + "/a/deep/deeper/needle");
  Touch(top + "/b/other");
  // Depth-first: which of a/x/twice and b/twice comes first depends on the
  // order the system lists "a" and "b".
  Touch(top + "/a/x/twice");
  Touch(top + "/b/twice");
  // Reads the folder the way the search is expected to meet it. If "a" is listed first, a/x/twice
  // wins although b/twice lies one level higher, which a breadth-first search would get the other
  // way round.
  std::string first_listed;
  for (const auto& e : fs::directory_iterator(top)) {
    std::string n = e.path().filename().string();
    if (n == "a" || n == "b") {
      first_listed = n;
      break;
    }
  }
  // If neither folder were listed, the expected path below would quietly become the one in "b".
  ASSERT_FALSE(first_listed.empty());
  struct Case {
    std::string directory;
    std::string name;
    std::string expected;
  } cases[] = {
      {top, "here.dbf", top + "/here.dbf"},
      {top + "/", "here.dbf", top + "/here.dbf"},
      {top, "needle", top + "/a/deep/deeper/needle"},
      {top, "twice", first_listed == "a" ? top + "/a/x/twice" : top + "/b/twice"},
      {top, "deeper", top + "/a/deep/deeper"},  // a folder is found as well
      {top, "nowhere", ""},
      {root_ + "/missing", "here.dbf", ""},
      {"", "here.dbf", ""},
      {top, "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindFile(c.directory, c.name), c.expected) << c.directory << " " << c.name;
  }
}

TEST_F(FileUtilsTest, FindFileFollowsLinksButNeverLoops) {
  std::string top = root_ + "/looped";
  fs::create_directories(top + "/sub");
  fs::create_symlink(top, top + "/sub/up");        // back to the top: a loop
  fs::create_symlink(top + "/sub", top + "/self");  // the same folder twice
  // The needle lies outside the searched folder and can be reached only through the link made
  // next.
  Touch(root_ + "/elsewhere/needle");
  fs::create_symlink(root_ + "/elsewhere", top + "/sub/link");
  // A name that does not exist forces a walk through the entire tree, so this call returns only if
  // the loop through sub/up is cut.
  EXPECT_EQ(FindFile(top, "nowhere"), "");
  std::string found = FindFile(top, "needle");
  // "sub" and "self" are one folder under two names, so whichever is listed first decides the path
  // returned.
  EXPECT_TRUE(found == top + "/sub/link/needle" || found == top + "/self/link/needle") << found;
}

TEST_F(FileUtilsTest, SpecialFoldersComeFromTheXdgVariablesAndAreCreated) {
  std::string home = root_ + "/home";
  fs::create_directories(home);
  // Grows by 41 characters a round until it is just over the limit. Each part has only 40
  // characters, so it is the total length that makes the path unacceptable, not a single name.
  std::string long_dir = root_;
  while (long_dir.size() <= kMaxSpecialFolderPath) long_dir += "/" + std::string(40, 'l');
  struct Case {
    const char* name;
    const char* xdg_config;
    const char* xdg_data;
    std::string home;
    int id;
    std::string expected;
  } cases[] = {
      {"config variable", "CONFIG", nullptr, home, kFolderAppData, root_ + "/cfg"},
      {"config default", nullptr, nullptr, home, kFolderAppData, home + "/.config"},
      {"relative config ignored", "relative/cfg", nullptr, home, kFolderAppData,
       home + "/.config"},
      {"data variable", nullptr, "DATA", home, kFolderCommonAppData, root_ + "/data/x"},
      {"data default", nullptr, nullptr, home, kFolderCommonAppData, home + "/.local/share"},
      {"documents", nullptr, nullptr, home, kFolderPersonal, home},
      {"no home", nullptr, nullptr, "", kFolderAppData, ""},
      {"home is the root", nullptr, nullptr, "/", kFolderPersonal, ""},
      {"unknown id", nullptr, nullptr, home, 0x07, ""},
      {"too long", "LONG", nullptr, home, kFolderAppData, ""},
  };
  for (const Case& c : cases) {
    // CONFIG, LONG and DATA are markers for paths that depend on root_, which is known only at run
    // time. The CONFIG path ends in a slash while the expected folder does not, so the slash has
    // to be trimmed.
    std::string config = c.xdg_config == nullptr ? ""
                         : std::string(c.xdg_config) == "CONFIG" ? root_ + "/cfg/"
                         : std::string(c.xdg_config) == "LONG"   ? long_dir
                                                                 : c.xdg_config;
    std::string data = c.xdg_data == nullptr ? "" : root_ + "/data/x";
    ScopedEnv x1("XDG_CONFIG_HOME", c.xdg_config ? config.c_str() : nullptr);
    ScopedEnv x2("XDG_DATA_HOME", c.xdg_data ? data.c_str() : nullptr);
    ScopedEnv h("HOME", c.home.empty() ? nullptr : c.home.c_str());
    EXPECT_EQ(SpecialFolder(c.id), c.expected) << c.name;
    // Only "home" was made beforehand. The folders .config, .local/share, cfg and data/x therefore
    // have to come from SpecialFolder itself, parents included.
    if (!c.expected.empty()) {
      EXPECT_TRUE(fs::is_directory(c.expected)) << c.name;
    }
  }
  // A refused path must leave nothing behind, so the length has to be checked before the folder is
  // made.
  EXPECT_FALSE(fs::exists(long_dir));
  EXPECT_FALSE(fs::exists(home + "/relative"));
}

}  // namespace
}  // namespace nb
