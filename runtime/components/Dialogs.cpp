#include "runtime/components/Dialogs.h"

#include "runtime/components/Application.h"
#include "runtime/text/Folder.h"

namespace rt {
bool TFileDialog::Execute() {
  TDialogHost* host = Application().Dialogs;
  if (host == nullptr) return false;
  TDialogRequest request;
  request.Kind = Kind;
  request.Filter = Filter;
  request.FilterIndex = FilterIndex;
  request.DefaultExt = DefaultExt;
  // No name yet: the current folder.
  request.InitialDir = FolderOf(FileName);
  request.FileName = FileName;
  std::optional<std::string> chosen = host->RunFileDialog(request);
  if (!chosen) return false;
  FileName = std::move(*chosen);
  return true;
}

}  // namespace rt
