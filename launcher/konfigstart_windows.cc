// konfigstart.exe: starts the Java configurator from its installation
// directory (the current one, which holds System.jar, JRE_1.3.1_09\ and
// NbCapi.dll) and does not wait for it. A windowed program without a console;
// the command line is ignored.
//
//   1. The shell opens JRE_1.3.1_09\bin\javaw.exe -jar System.jar in the
//      current directory.
//   2. Where that runtime is missing but System.jar is here, the installed
//      Java runs the same archive (%JAVA_HOME%, else the JavaSoft registry
//      keys); that is said in the debug output (OutputDebugString).
//   3. A runtime of the other bitness than NbCapi.dll could never load the
//      library: it is not started, and the message says which is which.
//
// Exit code 0 when the runtime was started, 2 after the message box when not.
#include <windows.h>
#include <shellapi.h>

#include <cstring>
#include <string>

#include "launcher/binary_bitness.h"
#include "launcher/installed_java_windows.h"

namespace konfigstart {
namespace {

const wchar_t kMessage[] =
    L"     Der Konfigurator konnte nicht gestartet werden.\n\n"
    L"Bitte installieren sie das Konfigurationsprogramm erneut.";
const wchar_t kBundledRuntime[] = L"JRE_1.3.1_09\\bin\\javaw.exe";
const wchar_t kArguments[] = L"-jar System.jar";

std::wstring CurrentDirectory() {
  DWORD size = GetCurrentDirectoryW(0, nullptr);
  std::wstring dir(size, L'\0');
  dir.resize(GetCurrentDirectoryW(size, dir.data()));
  return dir;
}

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring Widen(const char* text) { return std::wstring(text, text + strlen(text)); }

// The debug output in the ANSI code page: what OutputDebugStringW hands to a
// classic debugger anyway, and what Wine's debug channel shows.
void DebugLine(const std::wstring& line) {
  std::wstring text = L"konfigstart: " + line + L"\n";
  int size = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string ansi(size > 0 ? size : 1, '\0');
  WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, ansi.data(), size, nullptr, nullptr);
  OutputDebugStringA(ansi.c_str());
}

bool GermanUser() { return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_GERMAN; }

// The runtime and the library beside the configurator differ in bitness:
// the text that says so; empty when they agree or either is unknown.
std::wstring BitnessMismatch(const std::wstring& runtime, const std::wstring& dir) {
  Bitness java = BitnessOf(std::filesystem::path(runtime));
  Bitness library = BitnessOf(std::filesystem::path(dir + L"\\NbCapi.dll"));
  if (java == Bitness::kUnknown || library == Bitness::kUnknown || java == library) return L"";
  std::wstring java_bits = Widen(BitnessName(java));
  std::wstring library_bits = Widen(BitnessName(library));
  if (GermanUser()) {
    return L"     Der Konfigurator konnte nicht gestartet werden.\n\n"
           L"Die Java-Laufzeit " + runtime + L" ist " + java_bits + L", die Bibliothek " +
           dir + L"\\NbCapi.dll ist " + library_bits + L". Bitte installieren sie die " +
           java_bits + L"-Bibliothek NbCapi.dll.";
  }
  return L"     The configurator could not be started.\n\n"
         L"The Java runtime " + runtime + L" is " + java_bits + L", the library " + dir +
         L"\\NbCapi.dll is " + library_bits + L". Please install the " + java_bits +
         L" NbCapi.dll.";
}

// Asks the shell to run `runtime` on the archive; true when it started.
bool Start(const std::wstring& runtime, const std::wstring& dir) {
  auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, nullptr, runtime.c_str(), kArguments, dir.c_str(), SW_SHOWNORMAL));
  return result > 32;
}

int Fail(const std::wstring& text) {
  MessageBoxW(nullptr, text.c_str(), L"", MB_OK);
  return 2;
}

int Run() {
  std::wstring dir = CurrentDirectory();
  std::wstring runtime = kBundledRuntime;
  if (!Exists(dir + L"\\" + runtime) && Exists(dir + L"\\System.jar")) {
    std::wstring installed = InstalledJavaw();
    if (!installed.empty()) {
      DebugLine(dir + L"\\" + kBundledRuntime + L" is missing; starting " + installed);
      runtime = installed;
    }
  }
  std::wstring mismatch = BitnessMismatch(
      runtime == kBundledRuntime ? dir + L"\\" + runtime : runtime, dir);
  if (!mismatch.empty()) {
    DebugLine(mismatch);
    return Fail(mismatch);
  }
  if (Start(runtime, dir)) return 0;
  DebugLine(L"could not start " + runtime + L" in " + dir);
  return Fail(kMessage);
}

}  // namespace
}  // namespace konfigstart

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return konfigstart::Run(); }
