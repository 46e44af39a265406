#pragma once
// A text pane: an editable plain-text box without scroll bars that wraps at
// its width, kept in step with its model both ways.
//
// Model to widget: the model reports every change with the offset it starts
// at; the view only notes the smallest one and brings the widget in step once
// per event (Sync), appending just the new tail when nothing before it
// changed. A training run adds thousands of lines in one handler, and relaying
// the whole pane per line would take seconds.
//
// Widget to model: what the user types is written back as the code page's
// bytes, only the lines the edit touched. The model is written only on the
// user's edits, so a pane showing a file keeps the file's bytes until the
// user changes it.
//
// Qt breaks a display row at a word boundary it finds by looking ahead; in a
// line without one (a megabyte of picture names) every row looks to the end
// of the line, which is quadratic. A pane holding so long a line breaks its
// rows anywhere instead, which costs the same for one long line as for many
// short ones.
#include <QPlainTextEdit>
#include <cstddef>
#include <string>
#include <string_view>

#include "qt/ComponentViews.h"
#include "runtime/components/Components.h"

namespace qtface {

class TPaneView final : public QPlainTextEdit {
  Q_OBJECT
 public:
  TPaneView(rt::TMemo& memo, TDispatch dispatch, QWidget* parent);
  ~TPaneView() override;

  // Brings the widget in step with the model when the model changed.
  void Sync();
  bool InStep() const { return dirtyFrom_ == kClean; }

 protected:
  // Tabbing into a pane puts the caret at the start of its last line of
  // text, which a screen reader then reads, not on the empty line after the
  // final break.
  void focusInEvent(QFocusEvent* event) override;
  // Files dropped on a pane go to the window, which loads them; other drops
  // (text) are the pane's own.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  static constexpr std::size_t kClean = static_cast<std::size_t>(-1);
  // What the widget shows is not known (showing it failed).
  static constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);

  void SyncNow();
  void ModelChanged(std::size_t from);
  void MarkChanged(std::size_t from);
  void ControlChanged();
  void DocumentChanged(int position, int removed, int added);
  // Writes the widget's text to the model; false when the model does not
  // hold what the widget shows.
  bool WriteBack(int position, int added);
  // Only the blocks an edit touched, when the widget showed the model's
  // text before it; or the whole text.
  bool WriteBackBlocks(int position, int added);
  bool WriteBackWhole(int position, int added);
  void Append(const std::string& tail);
  // Wraps rows anywhere once the pane holds a line longer than Qt can wrap
  // at word boundaries quickly.
  void NoteLongestLine(std::string_view text);
  // A text set anew shows from its start, unless it corrects what the user
  // just typed.
  void Reset(const std::string& text, bool keepCaret);

  rt::TMemo& memo_;
  TDispatch dispatch_;
  // The widget shows the model's first syncedBytes_ bytes, or kUnknown.
  std::size_t syncedBytes_ = 0;
  // The document's blocks when it last showed the model, or -1.
  int syncedBlocks_ = -1;
  // The longest line shown since the text was last set anew.
  std::size_t longestLine_ = 0;
  // The smallest offset the model changed from since the last Sync.
  std::size_t dirtyFrom_ = kClean;
  // How many changes the model reported since the last Sync.
  int changes_ = 0;
  // The next Sync corrects the user's typing and keeps the caret.
  bool keepCaret_ = false;
  bool syncQueued_ = false;
  // Set while the view changes the widget (so the change is not written
  // back) or the model (so the change is not shown again).
  bool applying_ = false;
  bool writingBack_ = false;
};

}  // namespace qtface
