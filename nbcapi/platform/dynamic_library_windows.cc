#include "nbcapi/platform/dynamic_library.h"

#include <windows.h>

#include "nbcapi/platform/wide_text.h"


namespace nb {
namespace {

std::string SystemText(DWORD code) {
  wchar_t* text = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                               FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string out;
  if (n > 0 && text != nullptr) {
    while (n > 0 && (text[n - 1] == L'\r' || text[n - 1] == L'\n' || text[n - 1] == L' ')) --n;
    out = Narrow(text, n);
  }
  if (text != nullptr) LocalFree(text);
  return out + " (error " + std::to_string(code) + ")";
}

}  // namespace

std::shared_ptr<DynamicLibrary> DynamicLibrary::Load(const std::string& name,
                                                     std::string* error) {
  if (name.empty()) {
    if (error != nullptr) *error = "no library named";
    return nullptr;
  }
  // No dialog box for a library that is missing or damaged: the caller
  // reports it.
  UINT old_mode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE handle = LoadLibraryW(Widen(name).c_str());
  DWORD code = GetLastError();
  SetErrorMode(old_mode);
  if (handle == nullptr) {
    if (error != nullptr) *error = "cannot load " + name + ": " + SystemText(code);
    return nullptr;
  }
  return std::shared_ptr<DynamicLibrary>(new DynamicLibrary(handle, name));
}

bool DynamicLibrary::IsLoaded(const std::string& name) {
  return !name.empty() && GetModuleHandleW(Widen(name).c_str()) != nullptr;
}

DynamicLibrary::~DynamicLibrary() { FreeLibrary(static_cast<HMODULE>(handle_)); }

void* DynamicLibrary::Symbol(const char* name) const {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

}  // namespace nb
