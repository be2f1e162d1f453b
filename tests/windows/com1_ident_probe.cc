// com1_ident_probe EXPECTED: opens COM1 with the plain Win32 calls (19,200
// baud 8N1, XON/XOFF both ways), sends the identification request and waits
// up to five seconds for the answer frame, which must hold the text EXPECTED.
// Exit 0 when it does; 1 with the reason otherwise. Proves that a Windows
// program reaches the simulator through Wine's serial layer.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "nbcapi/device/command_set.h"
#include "nbcapi/device/frame_codec.h"

namespace {

int Fail(const char* what) {
  std::fprintf(stderr, "com1_ident_probe: %s (error %lu)\n", what, GetLastError());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: com1_ident_probe EXPECTED\n");
    return 2;
  }
  const std::string expected = argv[1];
  HANDLE port = CreateFileW(L"\\\\.\\COM1", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (port == INVALID_HANDLE_VALUE) return Fail("cannot open COM1");
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!GetCommState(port, &dcb)) return Fail("GetCommState");
  dcb.BaudRate = CBR_19200;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.fBinary = TRUE;
  dcb.fOutX = TRUE;
  dcb.fInX = TRUE;
  dcb.XonChar = 0x11;
  dcb.XoffChar = 0x13;
  if (!SetCommState(port, &dcb)) return Fail("SetCommState");
  // Interval and total time-outs: Wine keeps a read with both MAXDWORD
  // pending while data waits.
  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = 20;
  timeouts.ReadTotalTimeoutConstant = 200;
  timeouts.WriteTotalTimeoutConstant = 2000;
  if (!SetCommTimeouts(port, &timeouts)) return Fail("SetCommTimeouts");
  PurgeComm(port, PURGE_RXCLEAR | PURGE_TXCLEAR);

  nb::FrameCodec codec;
  size_t length = 0;
  const uint8_t* frame = nullptr;
  if (!codec.BuildFrame(nb::FrameCodec::kChannel, 0xFF, nb::reqIdent, nullptr, &length, &frame)) {
    return Fail("cannot frame the request");
  }
  DWORD written = 0;
  if (!WriteFile(port, frame, static_cast<DWORD>(length), &written, nullptr) ||
      written != length) {
    return Fail("cannot write the request");
  }
  const ULONGLONG deadline = GetTickCount64() + 5000;
  while (GetTickCount64() < deadline) {
    uint8_t buf[256];
    DWORD got = 0;
    if (!ReadFile(port, buf, sizeof buf, &got, nullptr)) return Fail("ReadFile");
    for (DWORD i = 0; i < got; ++i) {
      const uint8_t* payload = nullptr;
      size_t size = 0;
      if (codec.Decode(nb::FrameCodec::kChannel, buf[i], &payload, &size) !=
              nb::FrameCodec::kPayload ||
          size < 2 || payload[1] != nb::rspIdent) {
        continue;
      }
      std::string text(reinterpret_cast<const char*>(payload) + 2, size - 2);
      CloseHandle(port);
      for (char& c : text) {
        if (c < 0x20 || c > 0x7E) c = '.';
      }
      std::printf("answer of %zu bytes: %s\n", size, text.c_str());
      if (text.find(expected) == std::string::npos) {
        std::fprintf(stderr, "com1_ident_probe: the answer does not hold \"%s\"\n",
                     expected.c_str());
        return 1;
      }
      return 0;
    }
  }
  CloseHandle(port);
  std::fprintf(stderr, "com1_ident_probe: no answer within 5 s\n");
  return 1;
}
