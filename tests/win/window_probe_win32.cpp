// Looks at a running morvessa.exe from another process, as a test under
// Wine needs it where X shows only pixels. Prints UTF-8 on standard output.
//   window_probe row-point   the screen point in the middle of the report
//                            list's first row ("X Y"), for xdotool
//   window_probe summary     the text of the summary line
//   window_probe repairs     the text of 编辑框1, then each row of its list
//   window_probe accessible  what a screen reader reads of every control, in
//                            z-order: one line "CLASS|ROLE|NAME" each, CLASS
//                            the window class, ROLE the MSAA role number,
//                            NAME the MSAA name, then "|VALUE" when the
//                            MSAA value is not empty
// Exits 1 when the window or what is asked for is not there.
#include <windows.h>
#include <commctrl.h>
#include <oleacc.h>

#include <cstdio>
#include <functional>
#include <string>

#include "win/query_form_win32.h"

namespace {

void PrintUtf8(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                       nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
  bytes += '\n';
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

std::wstring WindowText(HWND window) {
  // WM_GETTEXT reaches another process's control with its text copied back.
  wchar_t buffer[4096] = {};
  SendMessageW(window, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(buffer));
  return buffer;
}

// Calls `visit` for every descendant of `parent`, in z-order, depth first.
void EachDescendant(HWND parent, const std::function<void(HWND)>& visit) {
  for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    visit(child);
    EachDescendant(child, visit);
  }
}

// COM for this thread, for the life of the object.
class ComScope {
 public:
  ComScope() : initialised_(SUCCEEDED(CoInitialize(nullptr))) {}
  ~ComScope() {
    if (initialised_) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  bool initialised_;
};

int PrintAccessible(HWND frame) {
  const ComScope com;
  bool all = true;
  EachDescendant(frame, [&](HWND control) {
    // The list view's header is a part of the list, not a control of the
    // window.
    wchar_t className[64] = {};
    GetClassNameW(control, className, 64);
    if (lstrcmpiW(className, WC_HEADERW) == 0) return;
    // __uuidof: MinGW's import library of oleacc.dll gives IID_IAccessible
    // as a code thunk, whose bytes are not the interface's identifier.
    IAccessible* accessible = nullptr;
    const HRESULT found = AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                                     reinterpret_cast<void**>(&accessible));
    if (FAILED(found) || accessible == nullptr) {
      wchar_t code[16];
      wsprintfW(code, L"%08lx", static_cast<unsigned long>(found));
      PrintUtf8(std::wstring(className) + L"|(no accessible object: " + code + L")|");
      all = false;
      return;
    }
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    VARIANT role;
    VariantInit(&role);
    BSTR name = nullptr;
    const bool hasRole = SUCCEEDED(accessible->get_accRole(self, &role)) && role.vt == VT_I4;
    const HRESULT named = accessible->get_accName(self, &name);
    BSTR value = nullptr;
    const HRESULT valued = accessible->get_accValue(self, &value);
    std::wstring line = std::wstring(className) + L"|" + (hasRole ? std::to_wstring(role.lVal) : std::wstring(L"?"));
    line += L"|" + (named == S_OK && name != nullptr ? std::wstring(name, SysStringLen(name)) : std::wstring());
    if (valued == S_OK && value != nullptr && SysStringLen(value) > 0) {
      line += L"|" + std::wstring(value, SysStringLen(value));
    }
    PrintUtf8(line);
    if (name != nullptr) SysFreeString(name);
    if (value != nullptr) SysFreeString(value);
    VariantClear(&role);
    accessible->Release();
  });
  return all ? 0 : 1;
}

int PrintRepairs(HWND box) {
  if (box == nullptr) return 1;
  PrintUtf8(WindowText(box));
  const LRESULT count = SendMessageW(box, CB_GETCOUNT, 0, 0);
  for (LRESULT index = 0; index < count; ++index) {
    wchar_t row[1024] = {};
    if (SendMessageW(box, CB_GETLBTEXTLEN, index, 0) >= 1024) return 1;
    SendMessageW(box, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(row));
    PrintUtf8(row);
  }
  return 0;
}

int PrintRowPoint(HWND list) {
  if (ListView_GetItemCount(list) < 1) return 1;
  // The rectangles of the list and its header are readable from another
  // process (an item's rectangle is not); the first row lies right below
  // the header and is about as high as the header.
  RECT listPlace{}, headerPlace{};
  const HWND header = ListView_GetHeader(list);
  if (header == nullptr || !GetWindowRect(list, &listPlace) || !GetWindowRect(header, &headerPlace)) return 1;
  const int x = listPlace.left + (listPlace.right - listPlace.left) / 4;
  const int y = headerPlace.bottom + (headerPlace.bottom - headerPlace.top) * 2 / 5;
  std::printf("%d %d\n", x, y);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: window_probe row-point|summary|accessible\n");
    return 2;
  }
  const std::string command = argv[1];
  const HWND frame = FindWindowW(L"MorvessaMainWindow", nullptr);
  if (frame == nullptr) {
    std::fprintf(stderr, "window_probe: no Morvessa window\n");
    return 1;
  }
  const HWND group = GetDlgItem(frame, morvessa::win::kResultGroupId);
  if (command == "row-point") return PrintRowPoint(GetDlgItem(group, morvessa::win::kReportListId));
  if (command == "summary") {
    const HWND summary = GetDlgItem(group, morvessa::win::kSummaryLabelId);
    if (summary == nullptr) return 1;
    PrintUtf8(WindowText(summary));
    return 0;
  }
  if (command == "accessible") return PrintAccessible(frame);
  if (command == "repairs") return PrintRepairs(GetDlgItem(frame, morvessa::win::kLotEditId));
  std::fprintf(stderr, "window_probe: unknown command %s\n", argv[1]);
  return 2;
}
