#pragma once
// The file dialogs, as Qt's own (non-native) file dialog, so that they look
// and behave the same on every desktop.
#include <QFileDialog>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/components/Dialogs.h"

namespace qtface {

// How a dialog request becomes a QFileDialog.
struct TQtDialogSettings {
  QFileDialog::AcceptMode AcceptMode = QFileDialog::AcceptOpen;
  QFileDialog::FileMode FileMode = QFileDialog::AnyFile;
  QFileDialog::Options Options;
  QStringList NameFilters;
  QString SelectedNameFilter;
  QString DefaultSuffix;
  QString Directory;
  QString SelectedFile;
  // The open-picture dialog previews the selected picture.
  bool Preview = false;
};

// The entries of a "description|patterns|description|patterns…" filter as Qt
// name filters: "description (pattern pattern…)". Qt reads the patterns from
// the last parentheses and, with HideNameFilterDetails, shows what precedes
// them, which is the description exactly as written. An entry without
// patterns is dropped.
QStringList NameFiltersOf(std::string_view filter);

TQtDialogSettings TranslateDialogRequest(const rt::TDialogRequest& request);
void ApplyDialogSettings(QFileDialog& dialog, const TQtDialogSettings& settings);

class TQtDialogHost final : public rt::TDialogHost {
 public:
  void SetOwner(QWidget* owner) { owner_ = owner; }
  std::optional<std::string> RunFileDialog(const rt::TDialogRequest& request) override;

 private:
  QPointer<QWidget> owner_;
};

}  // namespace qtface
