/*
 * Converts GBK texts to and from QString through the platform's UTF-16 conversions, reinterpreting
 * QChar and char16_t buffers, which each hold one UTF-16 unit.
 */
#include "gui/qt_text.h"

#include "platform/codepage/codepage.h"

namespace morvessa::gui {

QString ToQString(std::string_view gbk) {
  const std::u16string utf16 = platform::GbkToUtf16(gbk);
  return QString(reinterpret_cast<const QChar*>(utf16.data()), static_cast<qsizetype>(utf16.size()));
}

Text ToText(const QString& text) {
  return platform::Utf16ToGbk(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                                  static_cast<std::size_t>(text.size())));
}

// Measured by converting to GBK: "1-中" gives 4.
int GbkLength(const QString& text) { return static_cast<int>(ToText(text).size()); }

}  // namespace morvessa::gui
