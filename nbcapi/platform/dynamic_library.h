// A shared library loaded at run time (dlopen on Linux, LoadLibraryW on
// Windows), unloaded when the last owner lets go: a thread that may still be
// inside the library keeps a reference, so the code it runs is never unmapped
// under it.
#pragma once

#include <memory>
#include <string>

namespace nb {

class DynamicLibrary {
 public:
  // Loads `name` (a path, or a file name found by the usual search) with all
  // symbols resolved now and kept local. Null on failure, with the loader's
  // text in *error.
  static std::shared_ptr<DynamicLibrary> Load(const std::string& name, std::string* error);

  // True when a library of that name is mapped in this process now.
  static bool IsLoaded(const std::string& name);

  ~DynamicLibrary();
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  // The address of the exported symbol `name`, or null when it has none.
  void* Symbol(const char* name) const;
  const std::string& name() const { return name_; }

 private:
  DynamicLibrary(void* handle, std::string name) : handle_(handle), name_(std::move(name)) {}
  void* handle_;
  std::string name_;
};

}  // namespace nb
