#include "qt/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace qtface {

std::unique_ptr<QTranslator> InstallQtTranslation(const QLocale& locale) {
  auto translator = std::make_unique<QTranslator>();
  // qtbase holds the texts of Qt's widgets and dialogs; the locale's UI
  // languages are tried in order (zh-TW, then zh-Hant-TW, ...).
  if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return nullptr;
  if (!QCoreApplication::installTranslator(translator.get())) return nullptr;
  return translator;
}

}  // namespace qtface
