#include "tests/support/private_world.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>

#include "tests/support/private_world_platform.h"
#include "tests/support/test_env.h"

namespace nb::testing {
namespace {

std::string g_root;

// A new folder below the system's temporary folder.
std::string MakeRoot() {
  std::error_code ec;
  std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
  if (ec) Refuse("no temporary folder");
  std::random_device seed;
  std::mt19937_64 random(seed());
  const char* digits = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = "nbworld-";
    for (int i = 0; i < 6; ++i) name.push_back(digits[random() % 36]);
    std::filesystem::path dir = tmp / name;
    if (std::filesystem::create_directory(dir, ec)) {
      std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::replace, ec);
      return dir.generic_u8string();
    }
  }
  Refuse("cannot create a temporary folder");
}

}  // namespace

// _Exit runs no exit handlers or destructors, so a folder already made stays behind.
[[noreturn]] void Refuse(const std::string& why) {
  std::cerr << "private world: refusing to run tests: " << why << "\n";
  std::_Exit(3);
}

void SetOrRefuse(const char* name, const std::string& value) {
  if (SetEnv(name, value.c_str()) != 0) Refuse(std::string("cannot set ") + name);
}

void PrivateWorld::Enter() {
  g_root = MakeRoot();
  for (const char* sub : {"home", "config", "data", "machine", "dev", "sys"}) {
    std::filesystem::create_directories(std::filesystem::u8path(g_root + "/" + sub));
  }
  EnterPlatformWorld(g_root);
}

void PrivateWorld::Leave() {
  if (g_root.empty() || std::getenv("NBCAPI_KEEP_WORLD") != nullptr) return;
  LeavePlatformWorld();
  std::error_code ec;
  std::filesystem::remove_all(std::filesystem::u8path(g_root), ec);
}

const std::string& PrivateWorld::Root() { return g_root; }

std::string PrivateWorld::Dir(const std::string& name) {
  std::string path = g_root + "/" + name;
  std::filesystem::create_directories(std::filesystem::u8path(path));
  return path;
}

std::string PrivateWorld::DeadPortPath(int n) { return g_root + "/dev/COM" + std::to_string(n); }

}  // namespace nb::testing
