// The library under test, loaded as a Java VM loads a native library, and
// its exports found by the names a VM looks them up by.
#pragma once

#include <string>

namespace jnihost {

class NativeLibrary {
 public:
  // Loads `path` (UTF-8); ok() tells whether that worked, error() why not.
  explicit NativeLibrary(const std::string& path);
  bool ok() const { return handle_ != nullptr; }
  const std::string& error() const { return error_; }

  // The export a VM binds for `name` whose Java arguments (after the
  // environment and the object or class) take `argument_bytes` on a 32-bit
  // stack: the plain name, else on 32-bit Windows the stdcall form
  // "_name@N". Null when neither is exported.
  void* Find(const std::string& name, int argument_bytes) const;

 private:
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace jnihost
