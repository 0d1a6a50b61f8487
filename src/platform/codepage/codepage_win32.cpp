// Code-page conversion on Windows: the system's own MultiByteToWideChar and
// WideCharToMultiByte with code page 936 and CP_UTF8. This is the behaviour
// the ICU backend reproduces, best-fit mappings and the default character
// "?" included.
#include <windows.h>

#include <climits>

#include "platform/codepage/codepage.h"

namespace morvessa::platform {
namespace {

UINT WindowsCodePage(CodePage codePage) { return codePage == CodePage::Gbk ? 936 : CP_UTF8; }

// The Windows calls take int sizes; longer inputs are cut, as a caller of
// the Windows calls would have to.
int ClampedSize(std::size_t size) { return size > INT_MAX ? INT_MAX : static_cast<int>(size); }

// The flags WideCharToMultiByte accepts for `codePage`: CP_UTF8 takes none
// but WC_ERR_INVALID_CHARS, so the composite check applies to code page 936
// only (UTF-8 can hold a base letter and its mark as they are).
DWORD WideFlags(CodePage codePage, bool compositeCheck) {
  return codePage == CodePage::Gbk && compositeCheck ? WC_COMPOSITECHECK : 0;
}

}  // namespace

int MultiByteToWide(CodePage codePage, std::string_view input, char16_t* out, int outCapacity) {
  if (input.empty()) return 0;
  return ::MultiByteToWideChar(WindowsCodePage(codePage), 0, input.data(), ClampedSize(input.size()),
                               reinterpret_cast<wchar_t*>(out), out == nullptr ? 0 : outCapacity);
}

int WideToMultiByte(CodePage codePage, bool compositeCheck, std::u16string_view input, char* out,
                    int outCapacity) {
  if (input.empty()) return 0;
  return ::WideCharToMultiByte(WindowsCodePage(codePage), WideFlags(codePage, compositeCheck),
                               reinterpret_cast<const wchar_t*>(input.data()), ClampedSize(input.size()), out,
                               out == nullptr ? 0 : outCapacity, nullptr, nullptr);
}

namespace {

std::u16string ToWide(CodePage codePage, std::string_view input) {
  std::u16string out(static_cast<std::size_t>(MultiByteToWide(codePage, input, nullptr, 0)), u'\0');
  if (!out.empty()) MultiByteToWide(codePage, input, out.data(), static_cast<int>(out.size()));
  return out;
}

std::string FromWide(CodePage codePage, bool compositeCheck, std::u16string_view input) {
  std::string out(static_cast<std::size_t>(WideToMultiByte(codePage, compositeCheck, input, nullptr, 0)), '\0');
  if (!out.empty()) WideToMultiByte(codePage, compositeCheck, input, out.data(), static_cast<int>(out.size()));
  return out;
}

}  // namespace

std::u16string GbkToUtf16(std::string_view gbk) { return ToWide(CodePage::Gbk, gbk); }

std::string Utf16ToGbk(std::u16string_view utf16, bool compositeCheck) {
  return FromWide(CodePage::Gbk, compositeCheck, utf16);
}

void AppendUtf16AsGbk(std::u16string_view utf16, std::string& out) {
  const int size = WideToMultiByte(CodePage::Gbk, false, utf16, nullptr, 0);
  if (size <= 0) return;
  const std::size_t start = out.size();
  out.resize(start + static_cast<std::size_t>(size));
  WideToMultiByte(CodePage::Gbk, false, utf16, out.data() + start, size);
}

std::u16string Utf8ToUtf16(std::string_view utf8) { return ToWide(CodePage::Utf8, utf8); }

std::string Utf16ToUtf8(std::u16string_view utf16) { return FromWide(CodePage::Utf8, false, utf16); }

// Through the system's two calls, with the UTF-16 text in a buffer of the
// calling thread that is reused from one text to the next.
char* WriteGbkAsUtf8(std::string_view gbk, char* out) {
  if (gbk.empty()) return out;
  thread_local std::u16string wide;
  if (wide.size() < gbk.size()) wide.resize(gbk.size());  // never more units than bytes
  const int units = MultiByteToWide(CodePage::Gbk, gbk, wide.data(), static_cast<int>(wide.size()));
  const std::u16string_view converted(wide.data(), static_cast<std::size_t>(units));
  return out + WideToMultiByte(CodePage::Utf8, false, converted, out,
                               static_cast<int>(MaxUtf8BytesOfGbk(static_cast<std::size_t>(units))));
}

}  // namespace morvessa::platform
