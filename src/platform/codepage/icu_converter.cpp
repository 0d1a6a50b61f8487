/*
 * Opens an ICU converter for the chosen charset, returning null on failure, and sets "?" as its
 * substitution bytes.
 */
#include "platform/codepage/icu_converter.h"

namespace morvessa::platform {

IcuConverter OpenIcuConverter(IcuCharset charset) {
  UErrorCode status = U_ZERO_ERROR;
  IcuConverter converter(ucnv_open(charset == IcuCharset::Gbk ? "windows-936" : "UTF-8", &status));
  if (U_FAILURE(status)) return nullptr;
  ucnv_setSubstChars(converter.get(), "?", 1, &status);
  return converter;
}

}  // namespace morvessa::platform
