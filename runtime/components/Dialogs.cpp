#include "runtime/components/Dialogs.h"

#include <unistd.h>

#include <climits>

#include "runtime/components/Application.h"

namespace rt {
namespace {

std::string CurrentDirectory() {
  char buffer[PATH_MAX];
  if (::getcwd(buffer, sizeof buffer) == nullptr) return ".";
  return buffer;
}

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return CurrentDirectory();
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool TFileDialog::Execute() {
  TDialogHost* host = Application().Dialogs;
  if (host == nullptr) return false;
  TDialogRequest request;
  request.Kind = Kind;
  request.Filter = Filter;
  request.FilterIndex = FilterIndex;
  request.DefaultExt = DefaultExt;
  if (!FileName.empty())
    request.InitialDir = FolderOf(FileName);
  else
    request.InitialDir = InitialDir.empty() ? CurrentDirectory() : InitialDir;
  request.FileName = FileName;
  std::optional<std::string> chosen = host->RunFileDialog(request);
  if (!chosen) return false;
  FileName = std::move(*chosen);
  return true;
}

}  // namespace rt
