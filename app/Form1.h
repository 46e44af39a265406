#pragma once
// The main window: its components, the data it keeps for training and
// identification, and every handler of the program. A face (the Qt layer, or a
// test) draws the components and forwards their events; each event runs
// through the application object, which shows a failure in the error box.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/Analysis.h"
#include "engine/Pwd.h"
#include "runtime/components/Components.h"
#include "runtime/components/Dialogs.h"
#include "runtime/components/Form.h"

class TForm1 : public rt::TForm {
 public:
  TForm1();

  rt::TButton Button1{"Button1"};
  rt::TButton Button3{"Button3"};
  rt::TGroupBox GroupBox1{"GroupBox1"};
  rt::TImage Image1{"Image1"};
  rt::TButton Button4{"Button4"};
  rt::TMemo Memo1{"Memo1"};
  rt::TRadioGroup RadioGroup1{"RadioGroup1"};
  rt::TButton Button5{"Button5"};
  rt::TButton Button2{"Button2"};
  rt::TGroupBox GroupBox2{"GroupBox2"};
  rt::TMemo Memo2{"Memo2"};
  rt::TGroupBox GroupBox3{"GroupBox3"};
  rt::TMemo Memo3{"Memo3"};
  rt::TButton Button6{"Button6"};
  rt::TMemo Memo4{"Memo4"};
  rt::TButton Button7{"Button7"};

  rt::TFileDialog OpenPictureDialog1{rt::TDialogKind::OpenPicture};
  rt::TFileDialog OpenDialog1{rt::TDialogKind::OpenFile};
  rt::TFileDialog SaveDialog1{rt::TDialogKind::SaveFile};

  // The file last chosen with Button1 or Button5.
  std::string LastFileName;
  // The one feature engine, created by FormCreate.
  TPWDPtr Engine;
  // The training table. Entry i belongs to line i of Memo3; it grows as a
  // training run reaches further lines and never shrinks, so rows beyond the
  // pane's current lines keep an earlier run's values. A row never analysed
  // is all 0.0, and an entry the table has not reached yet counts as such a
  // row with an empty label and path.
  std::vector<app::FeatureVector> Features;
  std::vector<std::string> Labels;
  std::vector<std::string> Paths;
  // The vector of the picture identified last; it is never a candidate.
  app::FeatureVector ProbeRow{};

  // The folder relative picture paths in Memo3 are read from: that of the
  // data file Button5 loaded last; empty (the current directory) before that.
  std::string DataFolder;

  // The tick source identification reads; tests pin it.
  std::function<std::uint32_t()> TickSource;

  // The handlers. Faces call them through the components' events.
  void FormCreate();
  void RadioGroup1Click();
  void Button1Click();  // open one picture
  void Button2Click();  // training run
  void Button3Click();  // leave
  void Button4Click();  // identify
  void Button5Click();  // load the data file
  void Button6Click();  // clear
  void Button7Click();  // save the report

  // What Button1 and Button5 do once their dialog chose a file, for a face
  // that gets the file another way (a file dropped on the window). Like the
  // handlers they throw on failure; the caller runs them through the
  // application object.
  void OpenPicture(const std::string& file);
  void LoadDataFile(const std::string& file);

 private:
  TPWD& TheEngine();
  void GrowTable(std::size_t entries);
  // Entry i of the table; an entry not reached yet is empty.
  const app::FeatureVector& RowOf(std::size_t i) const;
  const std::string& LabelOf(std::size_t i) const;
  const std::string& PathOf(std::size_t i) const;
};
