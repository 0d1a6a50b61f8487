// morvessa-query on Windows: the arguments arrive as UTF-16 (wmain) and are
// handed on as UTF-8, as the POSIX entry point receives them. Output to a
// console goes through the console's Unicode call, so that every character
// shows whatever the console's code page; output to a file or a pipe is
// written as UTF-8 bytes, the same bytes as on Linux. See --help.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <climits>
#include <string>
#include <vector>

#include "tools/query_client/query_client.h"

namespace {

// `wide` in UTF-8. A lone surrogate (no valid UTF-16) becomes U+FFFD, which
// the client then refuses as a character GBK cannot write.
std::string ToUtf8(std::wstring_view wide) {
  if (wide.empty() || wide.size() > INT_MAX / 3) return {};
  const int size = static_cast<int>(wide.size());
  std::string utf8(static_cast<std::size_t>(size) * 3, '\0');
  const int written = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(),
                                            static_cast<int>(utf8.size()), nullptr, nullptr);
  utf8.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
  return utf8;
}

std::wstring ToWide(std::string_view utf8) {
  if (utf8.empty() || utf8.size() > INT_MAX) return {};
  const int size = static_cast<int>(utf8.size());
  std::wstring wide(utf8.size(), L'\0');  // never more units than bytes
  const int written = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), size);
  wide.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
  return wide;
}

// One standard stream: a console gets UTF-16 through WriteConsoleW, anything
// else the UTF-8 bytes through WriteFile.
class StandardStream {
 public:
  explicit StandardStream(DWORD which) : handle_(::GetStdHandle(which)) {
    DWORD mode = 0;
    console_ = handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle_, &mode);
  }

  void Write(std::string_view utf8) const {
    if (handle_ == nullptr || handle_ == INVALID_HANDLE_VALUE || utf8.empty()) return;
    if (console_) {
      const std::wstring wide = ToWide(utf8);
      std::wstring_view rest = wide;
      while (!rest.empty()) {
        DWORD written = 0;
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 16384));
        if (!::WriteConsoleW(handle_, rest.data(), piece, &written, nullptr) || written == 0) return;
        rest.remove_prefix(written);
      }
      return;
    }
    while (!utf8.empty()) {
      DWORD written = 0;
      const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(utf8.size(), 1u << 20));
      if (!::WriteFile(handle_, utf8.data(), piece, &written, nullptr) || written == 0) return;
      utf8.remove_prefix(written);
    }
  }

 private:
  HANDLE handle_;
  bool console_ = false;
};

// The console window's messages still go through the C stream as UTF-8
// bytes; while the program runs, a console shows them as UTF-8, and its own
// code page comes back when the program ends.
class ConsoleCodePageForUtf8 {
 public:
  ConsoleCodePageForUtf8() : previous_(::GetConsoleOutputCP()) {
    if (previous_ != 0) ::SetConsoleOutputCP(CP_UTF8);
  }
  ~ConsoleCodePageForUtf8() {
    if (previous_ != 0) ::SetConsoleOutputCP(previous_);
  }
  ConsoleCodePageForUtf8(const ConsoleCodePageForUtf8&) = delete;
  ConsoleCodePageForUtf8& operator=(const ConsoleCodePageForUtf8&) = delete;

 private:
  UINT previous_;  // 0 without a console
};

class WindowsOutput : public morvessa::tools::ClientOutput {
 public:
  void Out(std::string_view utf8) override { out_.Write(utf8); }
  void Err(std::string_view utf8) override { err_.Write(utf8); }

 private:
  StandardStream out_{STD_OUTPUT_HANDLE};
  StandardStream err_{STD_ERROR_HANDLE};
};

// Raised by Ctrl+C, Ctrl+Break or the console closing: ends a running query
// and a watch.
morvessa::CancelToken stopRequested;

BOOL WINAPI RequestStop(DWORD) {
  stopRequested.Cancel();
  return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Whatever still writes through the C streams (the console window's
  // messages) writes its bytes as they are, without CR before LF.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  const ConsoleCodePageForUtf8 consoleCodePage;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(ToUtf8(argv[i]));
  ::SetConsoleCtrlHandler(RequestStop, TRUE);
  WindowsOutput output;
  return morvessa::tools::RunQueryClient(args, output, &stopRequested);
}
