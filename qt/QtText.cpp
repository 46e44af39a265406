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

bool IsDocumentBreak(char32_t c) {
  // Found by feeding every code point to the document (qt_text_test).
  return c == u'\n' || c == u'\r' || c == 0x2029 || c == 0xFDD0 || c == 0xFDD1;
}

// In one pass: QString::replace moves the rest of the string for each batch
// of matches, which for a text of line breaks is quadratic.
QString PaneDisplayText(std::string_view text) {
  std::u16string unicode = rt::ToUnicode(text);
  const auto isCrLf = [&](std::size_t i) {
    return unicode[i] == u'\r' && i + 1 < unicode.size() && unicode[i + 1] == u'\n';
  };
  // Breaks other than CR LF are rare: a text without one is shortened where
  // it stands.
  bool plain = true;
  for (std::size_t i = 0; i < unicode.size() && plain; ++i) {
    if (isCrLf(i))
      ++i;
    else
      plain = !IsDocumentBreak(unicode[i]);
  }
  if (plain) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < unicode.size(); ++i)
      if (!isCrLf(i)) unicode[kept++] = unicode[i];
    return QString::fromUtf16(unicode.data(), static_cast<qsizetype>(kept));
  }
  std::u16string shown;
  shown.reserve(unicode.size() + 8);
  for (std::size_t i = 0; i < unicode.size(); ++i) {
    const char16_t c = unicode[i];
    if (isCrLf(i)) {
      shown.push_back(u'\n');
      ++i;
    } else if (IsDocumentBreak(c)) {
      // Every break is in the Basic Multilingual Plane, and a character
      // decoded from the code page turns back into the same bytes.
      for (char byte : rt::FromUnicode(std::u16string_view(&c, 1)))
        shown.push_back(static_cast<char16_t>(rt::kRawByteBase + static_cast<unsigned char>(byte)));
    } else {
      shown.push_back(c);
    }
  }
  return QString::fromUtf16(shown.data(), static_cast<qsizetype>(shown.size()));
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
