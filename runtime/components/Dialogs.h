#pragma once
// The file dialogs. Execute asks the dialog host (the Qt face, or a script in
// the tests) and keeps the chosen name.
#include <optional>
#include <string>

namespace rt {

enum class TDialogKind { OpenPicture, OpenFile, SaveFile };

// What a dialog shows when it runs. Texts are in the system code page.
struct TDialogRequest {
  TDialogKind Kind = TDialogKind::OpenFile;
  // "description|pattern|description|pattern…", patterns separated by ";".
  std::string Filter;
  std::int32_t FilterIndex = 1;  // from 1, the entry selected first
  std::string DefaultExt;        // added to a typed name without extension
  std::string InitialDir;        // the folder the dialog opens in
  std::string FileName;          // the name offered, the full name chosen last time
};

class TDialogHost {
 public:
  // The chosen file's full name, or nothing when the user cancelled.
  virtual std::optional<std::string> RunFileDialog(const TDialogRequest& request) = 0;

 protected:
  ~TDialogHost() = default;
};

class TFileDialog {
 public:
  explicit TFileDialog(TDialogKind kind) : Kind(kind) {}
  const TDialogKind Kind;
  std::string Filter;
  std::int32_t FilterIndex = 1;
  std::string DefaultExt;
  // The name chosen last; offered again the next time.
  std::string FileName;
  // Where the dialog opens while no file was chosen with it yet; empty for
  // the current directory.
  std::string InitialDir;

  // True when the user chose a file; FileName holds it then. The next run
  // opens in that file's folder (the first time, in InitialDir).
  bool Execute();
};

}  // namespace rt
