#include "nbcapi/platform/dynamic_library.h"

#include <dlfcn.h>

namespace nb {

std::shared_ptr<DynamicLibrary> DynamicLibrary::Load(const std::string& name,
                                                     std::string* error) {
  if (name.empty()) {
    if (error != nullptr) *error = "no library named";
    return nullptr;
  }
  dlerror();
  void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* text = dlerror();
    if (error != nullptr) *error = text != nullptr ? text : "cannot load " + name;
    return nullptr;
  }
  return std::shared_ptr<DynamicLibrary>(new DynamicLibrary(handle, name));
}

bool DynamicLibrary::IsLoaded(const std::string& name) {
  void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  dlclose(handle);
  return true;
}

DynamicLibrary::~DynamicLibrary() { dlclose(handle_); }

void* DynamicLibrary::Symbol(const char* name) const { return dlsym(handle_, name); }

}  // namespace nb
