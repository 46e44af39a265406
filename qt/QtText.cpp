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

QString PaneDisplayText(std::string_view text) {
  QString shown = ToQString(text);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return shown;
}

std::string PaneTextFromDocument(const QString& raw) {
  QString text = raw;
  text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
  return FromQString(text);
}

QString PathToQString(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

std::string PathFromQString(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace qtface
