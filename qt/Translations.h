#pragma once
// Qt's own texts in the locale's language: the file dialogs' labels, buttons
// and titles, and the error box's button, from Qt's translations (Debian's
// qt6-translations-l10n). The program's own texts are its own and stay.
#include <QLocale>
#include <QTranslator>
#include <memory>

namespace qtface {

// Qt's translation for the locale's languages, installed in the running
// application for as long as it lives; null when Qt has none for them (or
// they are not installed), so that Qt's English stays.
std::unique_ptr<QTranslator> InstallQtTranslation(const QLocale& locale);

}  // namespace qtface
