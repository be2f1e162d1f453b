/* Stands in for a Java runtime's javaw.exe in the launcher's tests: writes
   its command line and working directory (UTF-16, one per line) to the file
   named by KONFIGSTART_RECORD, so the test sees what the launcher started. */
#include <windows.h>

int WINAPI wWinMain(HINSTANCE a, HINSTANCE b, PWSTR c, int d) {
  wchar_t path[MAX_PATH], dir[MAX_PATH];
  if (!GetEnvironmentVariableW(L"KONFIGSTART_RECORD", path, MAX_PATH)) return 1;
  GetCurrentDirectoryW(MAX_PATH, dir);
  HANDLE f = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
  if (f == INVALID_HANDLE_VALUE) return 1;
  DWORD n;
  const wchar_t* line = GetCommandLineW();
  WriteFile(f, line, lstrlenW(line) * sizeof(wchar_t), &n, NULL);
  WriteFile(f, L"\n", sizeof(wchar_t), &n, NULL);
  WriteFile(f, dir, lstrlenW(dir) * sizeof(wchar_t), &n, NULL);
  WriteFile(f, L"\n", sizeof(wchar_t), &n, NULL);
  CloseHandle(f);
  return 0;
}
