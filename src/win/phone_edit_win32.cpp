/*
 * Limits what a phone-number edit box accepts. InstallPhoneEditFilter installs PhoneEditProc as a
 * subclass, which drops typed characters that PhoneBoxAcceptsTyped rejects. It also replaces
 * pasting with PasteFitting, which inserts only the clipboard's first line. That line is cut so
 * that, once it replaces the selection, the box's GBK length stays within kPhoneMaxBytes.
 */
#include "win/phone_edit_win32.h"

#include <commctrl.h>

#include <string>
#include <vector>

#include "query/phone_input.h"
#include "win/wide_text_win32.h"

namespace morvessa::win {
namespace {

constexpr UINT_PTR kSubclassId = 1;

// Length in GBK bytes, the unit that kPhoneMaxBytes counts in.
int GbkLength(std::wstring_view text) { return static_cast<int>(GbkFromWide(text).size()); }

std::wstring ClipboardText(HWND owner) {
  std::wstring text;
  if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboard(owner)) return text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
      // The scan stops at the end of the memory block even when the text there has no NUL.
      const size_t capacity = GlobalSize(data) / sizeof(wchar_t);
      size_t length = 0;
      while (length < capacity && chars[length] != L'\0') ++length;
      text.assign(chars, length);
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

std::wstring SelectedText(HWND edit, const std::wstring& all) {
  DWORD start = 0;
  DWORD end = 0;
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  // EM_GETSEL positions index the wide text; a selection that does not fit it counts as nothing
  // selected.
  if (start > end || end > all.size()) return std::wstring();
  return all.substr(start, end - start);
}

std::wstring EditContent(HWND edit) {
  const int length = GetWindowTextLengthW(edit);
  std::vector<wchar_t> buffer(static_cast<size_t>(length > 0 ? length : 0) + 1);
  const int copied = GetWindowTextW(edit, buffer.data(), static_cast<int>(buffer.size()));
  return std::wstring(buffer.data(), copied > 0 ? copied : 0);
}

void PasteFitting(HWND edit) {
  const std::wstring pasted = ClipboardText(edit);
  const std::wstring content = EditContent(edit);
  // Room is the limit minus the bytes that remain once the selection is replaced. If
  // kPhoneMaxBytes were 20, content of 15 bytes with 5 selected would leave 10.
  const int room = kPhoneMaxBytes - (GbkLength(content) - GbkLength(SelectedText(edit, content)));
  const std::wstring fitting(PrefixWithinGbkBytes(FirstLine(pasted), room));
  if (!fitting.empty()) {
    // EM_REPLACESEL with TRUE lets the user undo the paste. Pasted characters go in as given,
    // without passing through PhoneBoxAcceptsTyped.
    SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(fitting.c_str()));
  }
}

LRESULT CALLBACK PhoneEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  switch (message) {
    case WM_CHAR:
      // Surrogate halves are above 32 and no digit: dropped like any letter.
      if (!PhoneBoxAcceptsTyped(static_cast<char32_t>(wParam))) return 0;
      break;
    case WM_PASTE:
      PasteFitting(edit);
      return 0;
    case WM_NCDESTROY:
      RemoveWindowSubclass(edit, PhoneEditProc, kSubclassId);
      break;
  }
  return DefSubclassProc(edit, message, wParam, lParam);
}

}  // namespace

// Cuts at the first CR or LF, so pasted multi-line text gives its first line; text with no line
// end is returned whole.
std::wstring_view FirstLine(std::wstring_view pasted) {
  const size_t end = pasted.find_first_of(L"\r\n");
  return end == std::wstring_view::npos ? pasted : pasted.substr(0, end);
}

std::wstring_view PrefixWithinGbkBytes(std::wstring_view line, int room) {
  size_t end = 0;
  while (end < line.size()) {
    size_t next = end + 1;
    // A surrogate pair is taken or left as a whole, so the cut never splits a character.
    if (IS_HIGH_SURROGATE(line[end]) && next < line.size() && IS_LOW_SURROGATE(line[next])) ++next;
    // The prefix grows one character at a time and stops before the first one that would exceed
    // `room`; a room of zero or less gives an empty view.
    if (GbkLength(line.substr(0, next)) > room) break;
    end = next;
  }
  return line.substr(0, end);
}

bool InstallPhoneEditFilter(HWND edit) { return SetWindowSubclass(edit, PhoneEditProc, kSubclassId, 0) != FALSE; }

}  // namespace morvessa::win
