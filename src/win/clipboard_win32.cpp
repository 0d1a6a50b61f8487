/*
 * Copies text to the clipboard. The GBK text is widened, each '\n' gets an added '\r' in front,
 * and the result goes into movable global memory handed to the clipboard as CF_UNICODETEXT.
 * GlobalMemory and OpenClipboardScope free the memory and close the clipboard on every early
 * return.
 */
#include "win/clipboard_win32.h"

#include <cstring>
#include <string>
#include <utility>

#include "win/wide_text_win32.h"

namespace morvessa::win {
namespace {

std::wstring WithWindowsLineEnds(const std::wstring& text) {
  std::wstring out;
  // Reserves room for one added '\r' per 16 characters; text with more line ends simply makes the
  // string grow.
  out.reserve(text.size() + text.size() / 16);
  for (wchar_t c : text) {
    // Every '\n' gets an added '\r' whatever comes before it, so "a\nb" becomes "a\r\nb".
    if (c == L'\n') out += L'\r';
    out += c;
  }
  return out;
}

// Global memory handed to the clipboard; freed here unless the clipboard
// took it.
class GlobalMemory {
 public:
  explicit GlobalMemory(size_t bytes) : handle_(GlobalAlloc(GMEM_MOVEABLE, bytes)) {}
  ~GlobalMemory() {
    if (handle_ != nullptr) GlobalFree(handle_);
  }
  GlobalMemory(const GlobalMemory&) = delete;
  GlobalMemory& operator=(const GlobalMemory&) = delete;
  HGLOBAL get() const { return handle_; }
  HGLOBAL release() { return std::exchange(handle_, nullptr); }

 private:
  HGLOBAL handle_;
};

class OpenClipboardScope {
 public:
  explicit OpenClipboardScope(HWND owner) : open_(OpenClipboard(owner) != 0) {}
  ~OpenClipboardScope() {
    if (open_) CloseClipboard();
  }
  OpenClipboardScope(const OpenClipboardScope&) = delete;
  OpenClipboardScope& operator=(const OpenClipboardScope&) = delete;
  bool open() const { return open_; }

 private:
  bool open_;
};

}  // namespace

bool PutTextOnClipboard(HWND owner, const Text& text) {
  const std::wstring wide = WithWindowsLineEnds(WideFromGbk(text));
  // Counts the terminating NUL as well, which memcpy copies from c_str().
  const size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
  GlobalMemory memory(bytes);
  if (memory.get() == nullptr) return false;
  void* target = GlobalLock(memory.get());
  if (target == nullptr) return false;
  std::memcpy(target, wide.c_str(), bytes);
  GlobalUnlock(memory.get());

  OpenClipboardScope clipboard(owner);
  // EmptyClipboard is only called once the clipboard is open; it also makes `owner` the clipboard
  // owner.
  if (!clipboard.open() || !EmptyClipboard()) return false;
  if (SetClipboardData(CF_UNICODETEXT, memory.get()) == nullptr) return false;
  memory.release();  // the clipboard owns it now
  return true;
}

}  // namespace morvessa::win
