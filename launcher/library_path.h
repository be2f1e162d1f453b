// Where the Java runtime looks for libNbCapi.so.
//
// System.loadLibrary("NbCapi") searches java.library.path, which the runtime
// builds from LD_LIBRARY_PATH followed by the system's usual folders. The
// configurator's own class calls just that and nothing else, so konfigstart
// puts two folders in front: the configurator's installation directory (where
// the library sat beside the configurator) and the library folder of the
// installation konfigstart belongs to.
#pragma once

#include <string>
#include <vector>

namespace konfigstart {

// <prefix>/NB_INSTALL_JNI_DIR for this program at <prefix>/bin/konfigstart,
// found through /proc/self/exe. Empty when that folder does not exist.
std::string OwnLibraryFolder();

// The runtime's LD_LIBRARY_PATH: `first`, `second`, then `inherited` (the
// caller's LD_LIBRARY_PATH, may be null). Folders that the list cannot hold
// (empty, relative, or with a ':', which separates its folders) are left
// out; those of them that are not empty are added to `*left_out`.
std::string LibrarySearchPath(const std::string& first, const std::string& second,
                              const char* inherited, std::vector<std::string>* left_out);

// A copy of our environment with LD_LIBRARY_PATH set to `library_path`.
class ChildEnvironment {
 public:
  explicit ChildEnvironment(const std::string& library_path);
  char* const* envp() { return pointers_.data(); }

 private:
  std::vector<std::string> entries_;
  std::vector<char*> pointers_;
};

}  // namespace konfigstart
