/*
 * Converts between GBK texts and Windows wide strings by way of UTF-16, and reads or sets a
 * window's text through those conversions.
 */
#include "win/wide_text_win32.h"

#include <vector>

#include "platform/codepage/codepage.h"
#include "textops/gbk.h"

namespace morvessa::win {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide characters are UTF-16 units");

std::wstring WideFromGbk(std::string_view gbk) {
  const std::u16string utf16 = platform::GbkToUtf16(gbk);
  return std::wstring(utf16.begin(), utf16.end());
}

std::wstring WideFromSource(const char* utf8) { return WideFromGbk(Gbk(utf8)); }

Text GbkFromWide(std::wstring_view wide) {
  const std::u16string utf16(wide.begin(), wide.end());
  return platform::Utf16ToGbk(utf16);
}

Text WindowTextGbk(HWND window) {
  const int length = GetWindowTextLengthW(window);
  if (length <= 0) return Text();
  // The buffer has one extra slot because GetWindowTextW counts the terminator in its size
  // argument.
  std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1);
  const int copied = GetWindowTextW(window, buffer.data(), length + 1);
  // Only the characters actually copied are used, since the text can be shorter than the length
  // read first; a failed copy returning 0 gives an empty text.
  return GbkFromWide(std::wstring_view(buffer.data(), copied > 0 ? copied : 0));
}

void SetWindowTextGbk(HWND window, const Text& text) { SetWindowTextW(window, WideFromGbk(text).c_str()); }

}  // namespace morvessa::win
