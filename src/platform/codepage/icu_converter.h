// The ICU converters of the code-page layer, opened in one place so that
// every conversion uses the same converter names and substitution settings.
#pragma once

#include <unicode/ucnv.h>

#include <memory>

namespace morvessa::platform {

struct IcuConverterCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using IcuConverter = std::unique_ptr<UConverter, IcuConverterCloser>;

enum class IcuCharset { Gbk, Utf8 };

// A new converter: "windows-936" (ICU resolves it to windows-936-2000) or
// "UTF-8", with "?" as the substitution for characters the charset lacks.
// Null when ICU cannot open it (missing data).
IcuConverter OpenIcuConverter(IcuCharset charset);

}  // namespace morvessa::platform
