/*
 * Gives a control an accessible name chosen by the program, by subclassing it. When an
 * accessibility client asks the control for its client object, NamedControlProc builds the
 * system's standard object and wraps it in a NamedAccessible. That wrapper answers get_accName for
 * the control itself from a stored wide string and passes every other call on.
 * NameForScreenReaders installs the subclass and hands it a heap copy of the name through the
 * subclass data. From then on the subclass procedure owns that copy and frees it, along with the
 * subclass, when the control is destroyed.
 */
#include "win/accessible_name_win32.h"

#include <commctrl.h>
#include <oleacc.h>

#include <memory>
#include <utility>

namespace morvessa::win {
namespace {

// Together with NamedControlProc this identifies the subclass; RemoveWindowSubclass must pass the
// same pair to remove it.
constexpr UINT_PTR kSubclassId = 1;

// The standard accessible object of a control with its name replaced; every
// other call is passed on to the standard object.
class NamedAccessible final : public IAccessible {
 public:
  // Takes over the caller's one reference to `standard` without adding another. The name is
  // copied, so the string passed in need not outlive the object.
  NamedAccessible(IAccessible* standard, const std::wstring& name) : standard_(standard), name_(name) {}
  NamedAccessible(const NamedAccessible&) = delete;
  NamedAccessible& operator=(const NamedAccessible&) = delete;

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    // One pointer serves IUnknown, IDispatch and IAccessible, because IAccessible derives from
    // IDispatch, which derives from IUnknown. Each success adds a reference that the caller must
    // release.
    if (object == nullptr) return E_POINTER;
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IDispatch) || iid == __uuidof(IAccessible)) {
      *object = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // Interlocked, so AddRef and Release calls made from different threads do not lose counts.
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    // The object deletes itself when the count reaches zero, that is, when the creator's initial
    // reference and every reference handed out have been released.
    const LONG left = InterlockedDecrement(&references_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  // IDispatch
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override { return standard_->GetTypeInfoCount(count); }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override {
    return standard_->GetTypeInfo(index, locale, info);
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                          DISPID* ids) override {
    return standard_->GetIDsOfNames(iid, names, count, locale, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* parameters,
                                   VARIANT* result, EXCEPINFO* exception, UINT* argumentError) override {
    return standard_->Invoke(id, iid, locale, flags, parameters, result, exception, argumentError);
  }

  // IAccessible: the name of the control itself is ours.
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    if (name == nullptr) return E_POINTER;
    // Only a VT_I4 CHILDID_SELF asks for the control's own name. A child id or any other variant
    // type goes to the standard object, so list items and other parts of the control keep their
    // system names.
    if (child.vt != VT_I4 || child.lVal != CHILDID_SELF) return standard_->get_accName(child, name);
    *name = SysAllocStringLen(name_.data(), static_cast<UINT>(name_.size()));
    return *name != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override { return standard_->get_accParent(parent); }
  HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override { return standard_->get_accChildCount(count); }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
    return standard_->get_accChild(child, object);
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    return standard_->get_accValue(child, value);
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override {
    return standard_->get_accDescription(child, text);
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    return standard_->get_accRole(child, role);
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    return standard_->get_accState(child, state);
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
    return standard_->get_accHelp(child, help);
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override {
    return standard_->get_accHelpTopic(file, child, topic);
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
    return standard_->get_accKeyboardShortcut(child, shortcut);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override { return standard_->get_accFocus(child); }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override {
    return standard_->get_accSelection(children);
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    return standard_->get_accDefaultAction(child, action);
  }
  HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override { return standard_->accSelect(flags, child); }
  HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override {
    return standard_->accLocation(left, top, width, height, child);
  }
  HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
    return standard_->accNavigate(direction, start, end);
  }
  HRESULT STDMETHODCALLTYPE accHitTest(LONG left, LONG top, VARIANT* child) override {
    return standard_->accHitTest(left, top, child);
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    return standard_->accDoDefaultAction(child);
  }
  // Setting a name goes to the standard object, yet get_accName for the control itself still
  // answers with name_ afterwards.
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override {
    return standard_->put_accName(child, name);
  }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
    return standard_->put_accValue(child, value);
  }

 private:
  // Private, so the object can only be destroyed through Release. It gives back the one reference
  // to the standard object taken at construction.
  ~NamedAccessible() { standard_->Release(); }

  IAccessible* standard_;  // owned: one reference, released with this object
  std::wstring name_;
  // Starts at 1 for the reference held by whoever called new.
  LONG references_ = 1;
};

// `data` is the heap name string that NameForScreenReaders passed to SetWindowSubclass.
LRESULT CALLBACK NamedControlProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                  DWORD_PTR data) {
  auto* name = reinterpret_cast<std::wstring*>(data);
  switch (message) {
    case WM_GETOBJECT:
      // Only the client-area object is replaced; the window object, frame parts and custom ids go
      // on to default handling. lParam is cut to a LONG because the standard object ids are
      // negative 32-bit values.
      if (static_cast<LONG>(lParam) == static_cast<LONG>(OBJID_CLIENT)) {
        // __uuidof: MinGW's import library gives IID_IAccessible as a code
        // thunk, not the interface's identifier.
        IAccessible* standard = nullptr;
        // If the standard object cannot be made, the message falls through to DefSubclassProc, so
        // the control answers as it would without the name.
        if (FAILED(CreateStdAccessibleObject(control, OBJID_CLIENT, __uuidof(IAccessible),
                                             reinterpret_cast<void**>(&standard))) ||
            standard == nullptr) {
          break;
        }
        // Created with one reference, which is dropped right after LresultFromObject. The object
        // then lives only through the reference the client receives.
        auto* named = new NamedAccessible(standard, *name);
        // LresultFromObject takes its own reference for the caller.
        const LRESULT result = LresultFromObject(__uuidof(IAccessible), wParam, named);
        named->Release();
        return result;
      }
      break;
    // On the control's last message the subclass is removed and the name string freed. The message
    // is still passed on so the control's own procedure sees it.
    case WM_NCDESTROY:
      RemoveWindowSubclass(control, NamedControlProc, kSubclassId);
      delete name;
      break;
  }
  return DefSubclassProc(control, message, wParam, lParam);
}

}  // namespace

// The name is taken by value so it can be moved into the heap string handed to the subclass.
bool NameForScreenReaders(HWND control, std::wstring name) {
  auto owned = std::make_unique<std::wstring>(std::move(name));
  // The unique_ptr keeps owning the string until SetWindowSubclass succeeds, so a failed install
  // frees it on return.
  if (!SetWindowSubclass(control, NamedControlProc, kSubclassId, reinterpret_cast<DWORD_PTR>(owned.get()))) {
    return false;
  }
  // From here the string belongs to the subclass procedure, which deletes it on WM_NCDESTROY.
  owned.release();
  return true;
}

}  // namespace morvessa::win
