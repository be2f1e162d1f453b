#include "tests/jni_host/native_library.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace jnihost {

#ifdef _WIN32
NativeLibrary::NativeLibrary(const std::string& path) {
  std::wstring wide(MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
  handle_ = LoadLibraryW(wide.c_str());
  if (handle_ == nullptr) error_ = "LoadLibraryW failed with " + std::to_string(GetLastError());
}

void* NativeLibrary::Find(const std::string& name, int argument_bytes) const {
  auto* module = static_cast<HMODULE>(handle_);
  if (void* plain = reinterpret_cast<void*>(GetProcAddress(module, name.c_str()))) return plain;
#if defined(_M_IX86) || defined(__i386__)
  // The environment and the object take 8 bytes before the arguments.
  std::string decorated = "_" + name + "@" + std::to_string(8 + argument_bytes);
  return reinterpret_cast<void*>(GetProcAddress(module, decorated.c_str()));
#else
  (void)argument_bytes;
  return nullptr;
#endif
}
#else
NativeLibrary::NativeLibrary(const std::string& path) {
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) error_ = dlerror();
}

void* NativeLibrary::Find(const std::string& name, int /*argument_bytes*/) const {
  return dlsym(handle_, name.c_str());
}
#endif

}  // namespace jnihost
