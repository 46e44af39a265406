#include "qt/QtText.h"

#include <QFile>

#include "runtime/text/CodePage.h"

namespace qtface {

QString ToQString(std::string_view text) {
  const std::u16string unicode = rt::ToUnicode(text);
  return QString::fromUtf16(unicode.data(), static_cast<qsizetype>(unicode.size()));
}

std::string FromQString(const QString& text) {
  return rt::FromUnicode(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                             static_cast<std::size_t>(text.size())));
}

// Both in one pass: QString::replace moves the rest of the string for each
// batch of matches, which for a text of line breaks is quadratic.
QString PaneDisplayText(std::string_view text) {
  std::u16string unicode = rt::ToUnicode(text);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < unicode.size(); ++i) {
    if (unicode[i] == u'\r' && i + 1 < unicode.size() && unicode[i + 1] == u'\n') continue;
    unicode[kept++] = unicode[i];
  }
  return QString::fromUtf16(unicode.data(), static_cast<qsizetype>(kept));
}

std::string PaneTextFromDocument(const QString& raw) {
  std::u16string text;
  text.reserve(static_cast<std::size_t>(raw.size()) + static_cast<std::size_t>(raw.size()) / 16);
  for (QChar c : raw) {
    if (c == QChar::ParagraphSeparator) {
      text += u"\r\n";
    } else {
      text.push_back(c.unicode());
    }
  }
  return rt::FromUnicode(text);
}

QString PathToQString(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

std::string PathFromQString(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace qtface
