// The system engine on Windows: "VBScript.RegExp" through COM late binding.
// Each object initialises COM on its thread for its lifetime, finds the class
// by its ProgID, and drives the object through IDispatch: it writes Pattern,
// IgnoreCase, Multiline and Global, calls Execute and Replace, and reads the
// collection's Count and Item, each match's FirstIndex, Length and
// SubMatches.
//
// The object reports no positions for groups. A group's position is found by
// searching for the group's text from the match's position; for a group whose
// text also occurs earlier in the match, that is the earlier place.
//
// The object has no bound on backtracking: a pattern such as "(a+)+$" holds
// the thread for ever. So every call is first run by PCRE2, whose bounds
// catch such a pattern; the call then fails as it does on Linux.
//
// Wine's implementation has two faults that would hang or crash the program
// (measured with Wine 8.0), and calls that would meet them are declined, so
// that PCRE2 runs them: Execute and Replace with Global never return when the
// pattern matches the empty text, and "$0" followed by a digit in a
// replacement crashes it.
#include <windows.h>
#include <oleauto.h>

#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "platform/regex/regex_pcre2.h"
#include "platform/regex/regex_system.h"

namespace morvessa::platform {
namespace {

std::atomic<bool> systemEnabled{true};

bool RunningUnderWine() {
  static const bool wine = [] {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
  }();
  return wine;
}

// COM on the calling thread, for as long as the object lives.
class ComApartment {
 public:
  ComApartment() : result_(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComApartment() {
    if (SUCCEEDED(result_)) ::CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

  // A thread already in another apartment kind can still use COM.
  bool Usable() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }

 private:
  HRESULT result_;
};

class Variant {
 public:
  Variant() { ::VariantInit(&value_); }
  ~Variant() { ::VariantClear(&value_); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  VARIANT* Get() { return &value_; }
  const VARIANT& operator*() const { return value_; }

 private:
  VARIANT value_;
};

// An owned BSTR holding `text` (embedded NULs included).
class Bstr {
 public:
  explicit Bstr(std::u16string_view text)
      : value_(::SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()), static_cast<UINT>(text.size()))) {}
  ~Bstr() { ::SysFreeString(value_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  BSTR Get() const { return value_; }

 private:
  BSTR value_;
};

std::u16string FromBstr(BSTR text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text), ::SysStringLen(text));
}

// One IDispatch reference, released when it goes.
class Dispatch {
 public:
  Dispatch() = default;
  explicit Dispatch(IDispatch* object) : object_(object) {}
  ~Dispatch() {
    if (object_ != nullptr) object_->Release();
  }
  Dispatch(Dispatch&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  Dispatch& operator=(Dispatch&& other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }

  explicit operator bool() const { return object_ != nullptr; }

  // Invokes member `name` with `args` (in call order). False when the name
  // is unknown or the call fails, the engine's own exception included (an
  // unusable pattern); `result` may be set even then, so only the HRESULT
  // counts.
  bool Invoke(const wchar_t* name, WORD kind, std::initializer_list<VARIANT> args, VARIANT* result) const {
    DISPID member = 0;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    if (FAILED(object_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &member))) return false;
    // IDispatch takes its arguments last to first.
    std::vector<VARIANT> reversed(args.begin(), args.end());
    std::reverse(reversed.begin(), reversed.end());
    DISPID putId = DISPID_PROPERTYPUT;
    DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    if (kind == DISPATCH_PROPERTYPUT) {
      params.rgdispidNamedArgs = &putId;
      params.cNamedArgs = 1;
    }
    EXCEPINFO exception{};
    const HRESULT hr = object_->Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, kind, &params, result, &exception,
                                       nullptr);
    ::SysFreeString(exception.bstrSource);
    ::SysFreeString(exception.bstrDescription);
    ::SysFreeString(exception.bstrHelpFile);
    return SUCCEEDED(hr);
  }

  bool Put(const wchar_t* name, VARIANT value) const { return Invoke(name, DISPATCH_PROPERTYPUT, {value}, nullptr); }

  // Property `name` (or its value for `index`) converted to `type`.
  bool Get(const wchar_t* name, VARTYPE type, Variant& out, std::optional<long> index = std::nullopt) const {
    Variant raw;
    const bool ok = index ? Invoke(name, DISPATCH_PROPERTYGET | DISPATCH_METHOD, {IndexArgument(*index)}, raw.Get())
                          : Invoke(name, DISPATCH_PROPERTYGET, {}, raw.Get());
    if (!ok) return false;
    if ((*raw).vt == type || type == VT_EMPTY) return SUCCEEDED(::VariantCopy(out.Get(), raw.Get()));
    return SUCCEEDED(::VariantChangeType(out.Get(), raw.Get(), 0, type));
  }

  std::optional<long> GetLong(const wchar_t* name) const {
    Variant value;
    if (!Get(name, VT_I4, value)) return std::nullopt;
    return (*value).lVal;
  }

  // The object held by property `name` (or its item `index`).
  Dispatch GetObject(const wchar_t* name, std::optional<long> index = std::nullopt) const {
    Variant value;
    if (!Get(name, VT_DISPATCH, value, index) || (*value).pdispVal == nullptr) return Dispatch();
    (*value).pdispVal->AddRef();
    return Dispatch((*value).pdispVal);
  }

 private:
  static VARIANT IndexArgument(long index) {
    VARIANT argument;
    ::VariantInit(&argument);
    argument.vt = VT_I4;
    argument.lVal = index;
    return argument;
  }

  IDispatch* object_ = nullptr;
};

VARIANT BoolArgument(bool value) {
  VARIANT argument;
  ::VariantInit(&argument);
  argument.vt = VT_BOOL;
  argument.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  return argument;
}

VARIANT TextArgument(const Bstr& text) {
  VARIANT argument;
  ::VariantInit(&argument);
  argument.vt = VT_BSTR;
  argument.bstrVal = text.Get();  // still owned by `text`
  return argument;
}

// What a PCRE2 run of the same pattern over the same subject says before the
// system engine is trusted with it.
enum class Precheck {
  Clear,       // nothing in the way
  EmptyMatch,  // the pattern matches the empty text somewhere in the subject
  TooCostly,   // PCRE2 hit its backtracking bounds (regex_pcre2.cpp)
};

Precheck CheckWithPcre2(std::u16string_view subject, const SystemRegexSettings& settings) {
  const CompiledPatternPtr compiled = CompilePattern(settings.pattern, settings.ignoreCase, settings.multiline);
  if (!compiled) return Precheck::Clear;  // the system engine reports the pattern itself
  const auto offsets = ScanMatches(*compiled, subject, settings.global);
  if (!offsets) return Precheck::TooCostly;
  const std::size_t stride = 2 * (GroupCount(*compiled) + 1);
  for (std::size_t i = 0; i + 1 < offsets->size(); i += stride) {
    if ((*offsets)[i] == (*offsets)[i + 1]) return Precheck::EmptyMatch;
  }
  return Precheck::Clear;
}

// The outcome for a call that the precheck stops, if it stops it: a pattern
// that backtracks without end fails as it does on PCRE2 (the system engine
// has no bound and would hold the thread for ever), and under Wine a global
// run with an empty match goes to PCRE2.
std::optional<SystemOutcome> Stopped(Precheck check, bool global) {
  if (check == Precheck::TooCostly) return SystemOutcome::Failed;
  if (check == Precheck::EmptyMatch && global && RunningUnderWine()) return SystemOutcome::Declined;
  return std::nullopt;
}

// "$0" followed by a digit, which crashes Wine's Replace.
bool HasDollarZeroDigit(std::u16string_view replacement) {
  for (std::size_t i = 0; i + 2 < replacement.size(); ++i) {
    if (replacement[i] == u'$' && replacement[i + 1] == u'0' && replacement[i + 2] >= u'0' &&
        replacement[i + 2] <= u'9') {
      return true;
    }
  }
  return false;
}

class ComRegex : public SystemRegex {
 public:
  // Check Usable() after construction.
  ComRegex() {
    if (!apartment_.Usable()) return;
    CLSID id;
    if (FAILED(::CLSIDFromProgID(L"VBScript.RegExp", &id))) return;
    IDispatch* object = nullptr;
    if (FAILED(::CoCreateInstance(id, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                  reinterpret_cast<void**>(&object)))) {
      return;
    }
    regexp_ = Dispatch(object);
  }

  bool Usable() const { return static_cast<bool>(regexp_); }

  SystemScan Scan(std::u16string_view subject, const SystemRegexSettings& settings) override {
    SystemScan answer;
    if (const auto stopped = Stopped(CheckWithPcre2(subject, settings), settings.global)) {
      answer.outcome = *stopped;
      return answer;
    }
    const Bstr text(subject);
    Variant result;
    if (!Configure(settings) || !regexp_.Invoke(L"Execute", DISPATCH_METHOD, {TextArgument(text)}, result.Get()) ||
        (*result).vt != VT_DISPATCH || (*result).pdispVal == nullptr) {
      return answer;
    }
    (*result).pdispVal->AddRef();
    const Dispatch matches((*result).pdispVal);
    const std::optional<long> count = matches.GetLong(L"Count");
    if (!count) return answer;
    for (long i = 0; i < *count; ++i) {
      const Dispatch match = matches.GetObject(L"Item", i);
      if (!match || !AppendMatch(match, subject, answer, i == 0)) return answer;
    }
    answer.outcome = SystemOutcome::Done;
    return answer;
  }

  SystemReplace Replace(std::u16string_view subject, std::u16string_view replacement,
                        const SystemRegexSettings& settings) override {
    SystemReplace answer;
    if (RunningUnderWine() && HasDollarZeroDigit(replacement)) {
      answer.outcome = SystemOutcome::Declined;
      return answer;
    }
    if (const auto stopped = Stopped(CheckWithPcre2(subject, settings), settings.global)) {
      answer.outcome = *stopped;
      return answer;
    }
    const Bstr text(subject);
    const Bstr with(replacement);
    Variant result;
    if (!Configure(settings) ||
        !regexp_.Invoke(L"Replace", DISPATCH_METHOD, {TextArgument(text), TextArgument(with)}, result.Get()) ||
        (*result).vt != VT_BSTR) {
      return answer;
    }
    answer.text = FromBstr((*result).bstrVal);
    answer.outcome = SystemOutcome::Done;
    return answer;
  }

 private:
  bool Configure(const SystemRegexSettings& settings) const {
    const Bstr pattern(settings.pattern);
    return regexp_.Put(L"Pattern", TextArgument(pattern)) && regexp_.Put(L"IgnoreCase", BoolArgument(settings.ignoreCase)) &&
           regexp_.Put(L"Multiline", BoolArgument(settings.multiline)) &&
           regexp_.Put(L"Global", BoolArgument(settings.global));
  }

  // Appends the offsets of `match` and its groups to `answer`.
  static bool AppendMatch(const Dispatch& match, std::u16string_view subject, SystemScan& answer, bool first) {
    const std::optional<long> index = match.GetLong(L"FirstIndex");
    const std::optional<long> length = match.GetLong(L"Length");
    if (!index || !length || *index < 0 || *length < 0 ||
        static_cast<std::size_t>(*index) + static_cast<std::size_t>(*length) > subject.size()) {
      return false;
    }
    const auto start = static_cast<std::size_t>(*index);
    const Dispatch groups = match.GetObject(L"SubMatches");
    const std::optional<long> groupCount = groups ? groups.GetLong(L"Count") : std::optional<long>(0);
    if (!groupCount || *groupCount < 0) return false;
    if (first) answer.groupCount = static_cast<std::size_t>(*groupCount);
    if (static_cast<std::size_t>(*groupCount) != answer.groupCount) return false;

    answer.offsets.push_back(start);
    answer.offsets.push_back(start + static_cast<std::size_t>(*length));
    for (long g = 0; g < *groupCount; ++g) {
      Variant value;
      if (!groups.Get(L"Item", VT_EMPTY, value, g)) return false;
      if ((*value).vt != VT_BSTR) {  // VT_EMPTY: the group took no part
        answer.offsets.push_back(kUnsetOffset);
        answer.offsets.push_back(kUnsetOffset);
        continue;
      }
      const std::u16string text = FromBstr((*value).bstrVal);
      std::size_t at = subject.find(text, start);
      if (at == std::u16string_view::npos) at = start;
      answer.offsets.push_back(at);
      answer.offsets.push_back(std::min(at + text.size(), subject.size()));
    }
    return true;
  }

  ComApartment apartment_;  // first in, last out: the object is released before COM ends
  Dispatch regexp_;
};

}  // namespace

std::shared_ptr<SystemRegex> CreateSystemRegex() {
  if (!systemEnabled.load()) return nullptr;
  auto engine = std::make_shared<ComRegex>();
  if (!engine->Usable()) return nullptr;
  return engine;
}

void SetSystemRegexEnabled(bool enabled) { systemEnabled.store(enabled); }

}  // namespace morvessa::platform
