/*
 * Builds the main window from the layout table and routes every component event through
 * rt::Application().Run. A training run (Button2) walks Memo3's lines, splits each into path and
 * label, analyses the named picture and stores its features in the table, listing them in Memo2.
 * Identification (Button4) analyses whatever Image1 currently shows, searches the table for the
 * nearest entry, logs the sentence and timings in Memo1, and adds a report block to Memo4. The
 * table's entries stay indexed by Memo3's lines; Button5 sets DataFolder, which the training run
 * uses to resolve relative picture paths.
 */
#include "app/Form1.h"

#include <stdexcept>
#include <string_view>

#include "app/DataFile.h"
#include "app/Form1Layout.h"
#include "app/Report.h"
#include "app/Search.h"
#include "pictures/BmpReader.h"
#include "runtime/components/Application.h"
#include "runtime/components/PictureKinds.h"
#include "runtime/components/TickCount.h"
#include "runtime/text/Folder.h"
#include "runtime/text/NumberText.h"
#include "runtime/text/Texts.h"

namespace {

using rt::Text;
using rt::TextId;

// A training entry the table has not reached: no picture, no label, all 0.0.
const app::FeatureVector kEmptyRow{};
// LabelOf and PathOf return this for entries beyond the table; being static, the returned
// reference stays valid.
const std::string kEmptyText;

// Evaluated at compile time by the static_assert below, so a name missing from the table reaches
// the throw during constant evaluation and compilation fails.
constexpr const app::TComponentLayout& LayoutRow(std::string_view name) {
  for (const app::TComponentLayout& row : app::layout::kForm1Layout)
    if (name == row.Name) return row;
  throw std::logic_error("no such component");
}

// A large bitmap keeps only its top-left corner: all the picture box shows of
// it, one picture pixel to one device pixel, at the largest drawing scale.
static_assert(LayoutRow("Image1").Width * rt::MAX_DRAW_SCALE <= pictures::kBmpKeptColumns &&
              LayoutRow("Image1").Height * rt::MAX_DRAW_SCALE <= pictures::kBmpKeptRows);

// Gives "D (P)|P" for a description D and patterns P: the shown text, then the patterns the dialog
// matches.
std::string FilterEntry(TextId description, const std::string& patterns) {
  return Text(description) + " (" + patterns + ")|" + patterns;
}

// For kinds with extensions a and b, all becomes "*.a;*.b". The combined entry comes first and
// each kind's entry follows, each led by '|'.
std::string PictureFilter() {
  std::string all;
  std::string entries;
  for (const rt::TPictureKind& kind : rt::kPictureKinds) {
    const std::string patterns = std::string("*.") + kind.Extension;
    if (!all.empty()) all += ';';
    all += patterns;
    entries += '|' + FilterEntry(kind.FilterDescription, patterns);
  }
  return FilterEntry(app::layout::kPictureFilterAll, all) + entries;
}

}  // namespace

// TickSource defaults to the system tick count; tests replace it.
TForm1::TForm1() : TickSource(rt::GetTickCount) {
  const app::TWindowLayout& window = app::layout::kForm1Window;
  Caption = Text(window.Caption);
  Bounds = {window.Left, window.Top, window.Width, window.Height};
  Font = {window.FontName, window.FontHeight};

  // Each layout row must name one of these with a matching kind, otherwise the constructor throws.
  rt::TControl* const members[] = {&Button1, &Button2, &Button3,   &Button4,   &Button5, &Button6,
                                   &Button7, &GroupBox1, &GroupBox2, &GroupBox3, &Image1,  &Memo1,
                                   &Memo2,   &Memo3,   &Memo4,     &RadioGroup1};
  auto member = [&](std::string_view name, rt::TControlKind kind) -> rt::TControl& {
    for (rt::TControl* control : members)
      if (control->Name == name && control->Kind == kind) return *control;
    throw std::logic_error("the window's layout names a component it does not have");
  };
  for (const app::TComponentLayout& row : app::layout::kForm1Layout) {
    rt::TControl& control = member(row.Name, row.Kind);
    // A parent is looked up only as a GroupBox, so a row whose parent names another kind of
    // control throws.
    if (row.Parent != nullptr) control.Parent = &member(row.Parent, rt::TControlKind::GroupBox);
    control.Bounds = {row.Left, row.Top, row.Width, row.Height};
    // A text pane takes its text as its first line; every other control takes it as its caption.
    if (row.Text) {
      if (row.Kind == rt::TControlKind::Memo)
        static_cast<rt::TMemo&>(control).Lines.Add(Text(*row.Text));
      else
        control.Caption = Text(*row.Text);
    }
    AddComponent(control);
  }
  for (TextId item : app::layout::kRadioGroup1Items) RadioGroup1.Items.push_back(Text(item));
  // Set before the handler is wired: the stored selection is not a click.
  RadioGroup1.SetItemIndex(app::layout::kRadioGroup1ItemIndex);

  Memo1.AccessibleName = Text(TextId::StatusLogName);
  Memo4.AccessibleName = Text(TextId::ReportPaneName);
  StatusLog = &Memo1;

  OpenPictureDialog1.Filter = PictureFilter();
  OpenPictureDialog1.FilterIndex = app::layout::kPictureFilterIndex;
  OpenDialog1.Filter = Text(app::layout::kDataFileFilter);
  SaveDialog1.Filter = Text(app::layout::kReportFilter);
  SaveDialog1.DefaultExt = Text(app::layout::kReportDefaultExt);

  // Each handler is wrapped so that it runs inside Application().Run rather than being called
  // directly.
  auto forward = [this](void (TForm1::*handler)()) {
    return [this, handler] { rt::Application().Run([this, handler] { (this->*handler)(); }); };
  };
  OnCreate = forward(&TForm1::FormCreate);
  RadioGroup1.OnClick = forward(&TForm1::RadioGroup1Click);
  Button1.OnClick = forward(&TForm1::Button1Click);
  Button2.OnClick = forward(&TForm1::Button2Click);
  Button3.OnClick = forward(&TForm1::Button3Click);
  Button4.OnClick = forward(&TForm1::Button4Click);
  Button5.OnClick = forward(&TForm1::Button5Click);
  Button6.OnClick = forward(&TForm1::Button6Click);
  Button7.OnClick = forward(&TForm1::Button7Click);
}

TPWD& TForm1::TheEngine() {
  // FormCreate makes the engine; should that have failed, the next analysis
  // tries again and fails the same way ("Out of memory") if it must.
  if (!Engine) Engine = TPWD::Create();
  return *Engine;
}

// Only grows, and resizes all three vectors together so they always keep the same length; new
// feature rows are value-initialised to 0.0.
void TForm1::GrowTable(std::size_t entries) {
  if (Features.size() >= entries) return;
  Features.resize(entries);
  Labels.resize(entries);
  Paths.resize(entries);
}

const app::FeatureVector& TForm1::RowOf(std::size_t i) const { return i < Features.size() ? Features[i] : kEmptyRow; }

const std::string& TForm1::LabelOf(std::size_t i) const { return i < Labels.size() ? Labels[i] : kEmptyText; }

const std::string& TForm1::PathOf(std::size_t i) const { return i < Paths.size() ? Paths[i] : kEmptyText; }

// Matches the initial radio selection, index 0 (training): Button2 on, Button4 off.
void TForm1::FormCreate() {
  Engine = TPWD::Create();
  Memo1.Lines.Add(Text(TextId::NoFileLoaded));
  Button2.SetEnabled(true);
  Button4.SetEnabled(false);
}

// Index 0 is training; exactly one of the two buttons is enabled after a click.
void TForm1::RadioGroup1Click() {
  const bool training = RadioGroup1.ItemIndex() == 0;
  Button2.SetEnabled(training);
  Button4.SetEnabled(!training);
}

void TForm1::Button1Click() {
  if (OpenPictureDialog1.Execute()) OpenPicture(OpenPictureDialog1.FileName);
}

// LastFileName changes before the load, so a failed load leaves it changed and logs nothing.
void TForm1::OpenPicture(const std::string& file) {
  LastFileName = file;
  Image1.Picture.LoadFromFile(LastFileName);
  Memo1.Lines.Add(Text(TextId::FileOpened));
}

void TForm1::Button2Click() {
  // Does nothing outside training mode, even when called directly.
  if (RadioGroup1.ItemIndex() != 0) return;
  std::string listed;  // each listing line in turn
  // The pane's count is read before every pass; nothing in the run changes it.
  for (std::int32_t i = 0; i < Memo3.Lines.Count(); ++i) {
    const auto entry = static_cast<std::size_t>(i);
    // "x.bmp,L" gives path "x.bmp" and label "L"; a line without a comma becomes an empty path and
    // the whole line as its label.
    app::TDataEntry line = app::SplitDataLine(Memo3.Lines[i]);
    GrowTable(entry + 1);
    Labels[entry] = std::move(line.Label);
    Paths[entry] = std::move(line.Path);
    // A path of 3 bytes or fewer updates the label and path, but the row keeps its earlier values,
    // or 0.0 if it was never analysed.
    if (app::NamesAPicture(Paths[entry])) {
      // The picture is loaded into Image1 because the analysis reads its canvas; afterwards Image1
      // shows the last picture analysed.
      Image1.Picture.LoadFromFile(app::ResolvePicturePath(Paths[entry], DataFolder));
      app::FeatureVector features;
      app::AnalysePicture(TheEngine(), Image1.Canvas(), features);
      Memo2.Lines.Add(Paths[entry]);
      for (std::int32_t j = 0; j < TPWD::FEATURE_COUNT; ++j) {
        const double feature = features[static_cast<std::size_t>(j)];
        Features[entry][static_cast<std::size_t>(j)] = feature;
        // Clearing keeps the buffer's capacity for the next line.
        listed.clear();
        app::AppendFeatureLine(listed, j, feature);
        Memo2.Lines.Add(listed);
      }
    }
    // Logged for every line, whether or not a picture was analysed.
    Memo1.Lines.Add(Text(TextId::EntryDone));
  }
  Memo1.Lines.Add(Text(TextId::AllDone));
}

void TForm1::Button3Click() { Close(); }

void TForm1::Button4Click() {
  Memo4.Lines.Add(Text(TextId::ReportBodyEnd));
  Memo4.Lines.Add(Text(TextId::ReportHtmlEnd));
  // The first tick is read after the leading closing pair has been added.
  const std::uint32_t t0 = TickSource();

  app::FeatureVector probe;
  // Analyses Image1 as it stands: the picture opened last, or the last one a training run loaded.
  app::AnalysePicture(TheEngine(), Image1.Canvas(), probe);
  std::string line;  // each listing line in turn
  for (std::size_t j = 0; j < probe.size(); ++j) {
    ProbeRow[j] = probe[j];
    line.clear();
    app::AppendProbeLine(line, probe[j]);
    Memo2.Lines.Add(line);
  }

  // The pane's count is read once; nothing in the search changes it. With no
  // entry nearer than the search's start, entry 0 is named.
  const std::vector<app::TMatch> nearest =
      app::NearestEntries(ProbeRow, Features, static_cast<std::size_t>(Memo3.Lines.Count()));
  // With no match, entry 0 is reported; if the table is empty, its label and path are empty and
  // its row is all 0.0.
  const std::size_t best = nearest.empty() ? 0 : nearest.front().Entry;

  // The log takes the label unescaped; only the report's copy goes through the HTML escaping.
  Memo1.Lines.Add(app::IdentifiedSentence(LabelOf(best)));
  app::WriteReportEntryLines(PathOf(best), LabelOf(best), RowOf(best),
                             [this](std::string_view reportLine) { Memo4.Lines.Add(reportLine); });
  const std::uint32_t t1 = TickSource();
  Memo1.Lines.Add(Text(TextId::StartTick) + rt::IntToStr(rt::TickAsInt(t0)) + Text(TextId::Milliseconds));
  Memo1.Lines.Add(Text(TextId::EndTick) + rt::IntToStr(rt::TickAsInt(t1)) + Text(TextId::Milliseconds));
  Memo4.Lines.Add(Text(TextId::ReportBodyEnd));
  Memo4.Lines.Add(Text(TextId::ReportHtmlEnd));
  Memo1.Lines.Add(Text(TextId::Elapsed) + rt::IntToStr(rt::TickDifference(t1, t0)) + Text(TextId::Milliseconds));
}

void TForm1::Button5Click() {
  if (OpenDialog1.Execute()) LoadDataFile(OpenDialog1.FileName);
}

// Replaces Memo3's lines without shrinking the table, so rows beyond the new line count keep their
// old values.
void TForm1::LoadDataFile(const std::string& file) {
  LastFileName = file;
  Memo3.Lines.LoadFromFile(LastFileName);
  // If the load throws, this line is never reached and DataFolder keeps the previous folder.
  DataFolder = rt::FolderOf(LastFileName);
  // The report's picture paths are the data file's, relative to its folder:
  // a report saved there shows its pictures.
  SaveDialog1.InitialDir = DataFolder;
  Memo1.Lines.Add(Text(TextId::FileOpened));
}

// Memo3 and the training table are left untouched.
void TForm1::Button6Click() {
  Memo2.Lines.Clear();
  Memo1.Lines.Clear();
  Memo4.Lines.Clear();
}

void TForm1::Button7Click() {
  // If the dialog is cancelled, nothing is saved and nothing is logged.
  if (!SaveDialog1.Execute()) return;
  Memo4.Lines.SaveToFile(SaveDialog1.FileName);
  Memo1.Lines.Add(Text(TextId::SaveDone));
  Memo1.Lines.Add(Text(TextId::SavedAs) + SaveDialog1.FileName + Text(TextId::OpenInBrowser));
}
