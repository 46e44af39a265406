#include "qt/PaneView.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

#include "qt/QtText.h"
#include "runtime/components/Application.h"

namespace qtface {
namespace {

// Sets a flag for the lifetime of the guard.
class TFlag {
 public:
  explicit TFlag(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
  TFlag(const TFlag&) = delete;
  TFlag& operator=(const TFlag&) = delete;
  ~TFlag() { flag_ = was_; }

 private:
  bool& flag_;
  bool was_;
};

bool CarriesFiles(const QMimeData* mime) { return mime != nullptr && mime->hasUrls(); }

// The longest line Qt wraps at word boundaries: looking ahead along it for
// each row costs its square, a few million steps here.
constexpr std::size_t kLongestWordWrappedLine = 4096;

}  // namespace

TPaneView::TPaneView(rt::TMemo& memo, TDispatch dispatch, QWidget* parent)
    : QPlainTextEdit(parent), memo_(memo), dispatch_(std::move(dispatch)) {
  setObjectName(QString::fromStdString(memo.Name));
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Tab moves to the next control; the panes take Enter but not Tab.
  setTabChangesFocus(true);
  connect(document(), &QTextDocument::contentsChange, this, &TPaneView::DocumentChanged);
  memo_.Lines.OnChange = [this](std::size_t from) { ModelChanged(from); };
  memo_.OnChange = [this] { ControlChanged(); };
  ControlChanged();
  dirtyFrom_ = 0;
  Sync();
}

TPaneView::~TPaneView() {
  memo_.Lines.OnChange = nullptr;
  memo_.OnChange = nullptr;
}

void TPaneView::ControlChanged() { setEnabled(memo_.Enabled()); }

void TPaneView::ModelChanged(std::size_t from) {
  if (!writingBack_) MarkChanged(from);
}

void TPaneView::MarkChanged(std::size_t from) {
  dirtyFrom_ = std::min(dirtyFrom_, from);
  ++changes_;
  // The window syncs after every event; a change made outside one (a test, a
  // modal loop) is shown once the event loop comes round.
  if (!syncQueued_) {
    syncQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          syncQueued_ = false;
          Sync();
        },
        Qt::QueuedConnection);
  }
}

void TPaneView::Sync() {
  if (dirtyFrom_ == kClean) return;
  // Showing a large text may run out of memory: that is reported like any
  // other failure, never reaches Qt's event loop, and the next Sync shows
  // the whole text afresh.
  bool done = false;
  rt::Application().Run([this, &done] {
    SyncNow();
    done = true;
  });
  if (!done) {
    dirtyFrom_ = 0;
    syncedBytes_ = kUnknown;
    syncedBlocks_ = -1;
  }
}

void TPaneView::SyncNow() {
  const std::size_t from = dirtyFrom_;
  const int changes = changes_;
  const bool keepCaret = keepCaret_;
  dirtyFrom_ = kClean;
  changes_ = 0;
  keepCaret_ = false;
  const std::string& text = memo_.Lines.Text();
  // Only a tail after the shown text may be appended as it is. A shown text
  // ending in a non-ASCII byte could be the first half of a character the
  // tail completes, so that case is shown afresh.
  const bool appendOnly = from >= syncedBytes_ && text.size() >= syncedBytes_ &&
                          (syncedBytes_ == 0 || static_cast<unsigned char>(text[syncedBytes_ - 1]) < 0x80);
  // Text set in one go (a file loaded into an empty pane) shows from its
  // start; added lines move the caret to the end and into view.
  if (appendOnly && (syncedBytes_ > 0 || changes > 1))
    Append(text.substr(syncedBytes_));
  else
    Reset(text, keepCaret);
  syncedBytes_ = text.size();
  syncedBlocks_ = document()->blockCount();
}

void TPaneView::NoteLongestLine(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t brk = text.find("\r\n", at);
    if (brk == std::string_view::npos) brk = text.size();
    longestLine_ = std::max(longestLine_, brk - at);
    at = brk + 2;
  }
  const QTextOption::WrapMode mode = longestLine_ > kLongestWordWrappedLine ? QTextOption::WrapAnywhere
                                                                            : QTextOption::WrapAtWordBoundaryOrAnywhere;
  if (wordWrapMode() != mode) setWordWrapMode(mode);
}

void TPaneView::Append(const std::string& tail) {
  if (tail.empty()) return;
  TFlag applying(applying_);
  // Lines the program adds cannot be undone, as text set by the program cannot.
  document()->setUndoRedoEnabled(false);
  // The tail may continue the last line shown: its length counts with it.
  NoteLongestLine(std::string_view(memo_.Lines.Text()).substr(memo_.Lines.SegmentStart(static_cast<std::size_t>(document()->blockCount() - 1))));
  QTextCursor end(document());
  end.movePosition(QTextCursor::End);
  end.insertText(PaneDisplayText(tail));
  document()->setUndoRedoEnabled(true);
  // The caret follows the added lines and the pane shows them.
  setTextCursor(end);
  ensureCursorVisible();
}

void TPaneView::Reset(const std::string& text, bool keepCaret) {
  TFlag applying(applying_);
  const int caret = textCursor().position();
  longestLine_ = 0;
  NoteLongestLine(text);
  setPlainText(PaneDisplayText(text));
  if (keepCaret) {
    QTextCursor cursor(document());
    cursor.setPosition(std::min(caret, document()->characterCount() - 1));
    setTextCursor(cursor);
  }
}

void TPaneView::DocumentChanged(int position, int /*removed*/, int added) {
  if (applying_) return;
  bool inStep = false;
  dispatch_([this, position, added, &inStep] { inStep = WriteBack(position, added); });
  if (inStep) return;
  // The widget shows what the model does not hold. It is set right once the
  // edit that caused this is over: the widget is still in the middle of it.
  syncedBytes_ = kUnknown;
  syncedBlocks_ = -1;
  QMetaObject::invokeMethod(
      this,
      [this] {
        dirtyFrom_ = 0;
        keepCaret_ = true;
        Sync();
      },
      Qt::QueuedConnection);
}

bool TPaneView::WriteBackBlocks(int position, int added) {
  // The blocks from the one the edit starts in to the one it ends in stand
  // where the model's segments from the first to the last the edit removed
  // stood; the edit changed the number of blocks by `grown`.
  QTextDocument* doc = document();
  const int grown = doc->blockCount() - syncedBlocks_;
  const QTextBlock first = doc->findBlock(position);
  const QTextBlock last = doc->findBlock(position + added);
  if (!first.isValid() || !last.isValid()) return WriteBackWhole(position, added);
  const int lastRemoved = last.blockNumber() - grown;
  if (lastRemoved < first.blockNumber()) return WriteBackWhole(position, added);
  rt::TTextPane& lines = memo_.Lines;
  const std::size_t from = lines.SegmentStart(static_cast<std::size_t>(first.blockNumber()));
  const std::size_t to = lines.SegmentEnd(static_cast<std::size_t>(lastRemoved));
  std::string bytes;
  bool typedAsShown = true;
  for (QTextBlock block = first;; block = block.next()) {
    const QString shown = block.text();
    const std::string held = FromQString(shown);
    // A typed character the code page cannot hold is stored as "?".
    typedAsShown = typedAsShown && ToQString(held) == shown;
    bytes += held;
    if (block == last) break;
    bytes += "\r\n";
  }
  bool asGiven;
  {
    TFlag writing(writingBack_);
    asGiven = lines.Replace(from, to, bytes);
  }
  syncedBytes_ = lines.Text().size();
  syncedBlocks_ = doc->blockCount();
  NoteLongestLine(bytes);
  // The model may also cut or normalise what was pasted.
  return typedAsShown && asGiven;
}

bool TPaneView::WriteBack(int position, int added) {
  if (syncedBytes_ == memo_.Lines.Text().size() && syncedBlocks_ >= 0) return WriteBackBlocks(position, added);
  return WriteBackWhole(position, added);
}

bool TPaneView::WriteBackWhole(int position, int added) {
  const QString raw = document()->toRawText();
  const std::string bytes = PaneTextFromDocument(raw);
  // The model may refuse the text (it exceeds the pane's capacity); the
  // error box then tells why.
  {
    TFlag writing(writingBack_);
    memo_.Lines.SetText(bytes);
  }
  syncedBytes_ = memo_.Lines.Text().size();
  syncedBlocks_ = document()->blockCount();
  NoteLongestLine(bytes);
  // A typed character the code page cannot hold is stored as "?", and the
  // model may cut or normalise what was pasted.
  QString typed = raw.mid(position, added);
  typed.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
  return ToQString(FromQString(typed)) == typed && memo_.Lines.Text() == bytes;
}

void TPaneView::focusInEvent(QFocusEvent* event) {
  QPlainTextEdit::focusInEvent(event);
  if (event->reason() != Qt::TabFocusReason && event->reason() != Qt::BacktabFocusReason) return;
  // Once the focus is told, not while it moves: Qt tells screen readers of
  // the focus after this handler, and Orca takes a caret moving before that
  // as the focus itself, and then leaves the pane unannounced.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (!hasFocus()) return;
        QTextBlock last = document()->lastBlock();
        if (last.length() <= 1 && last.previous().isValid()) last = last.previous();
        setTextCursor(QTextCursor(last));
        ensureCursorVisible();
      },
      Qt::QueuedConnection);
}

void TPaneView::dragEnterEvent(QDragEnterEvent* event) {
  if (CarriesFiles(event->mimeData())) {
    event->ignore();
    return;
  }
  QPlainTextEdit::dragEnterEvent(event);
}

void TPaneView::dragMoveEvent(QDragMoveEvent* event) {
  if (CarriesFiles(event->mimeData())) {
    event->ignore();
    return;
  }
  QPlainTextEdit::dragMoveEvent(event);
}

void TPaneView::dropEvent(QDropEvent* event) {
  if (CarriesFiles(event->mimeData())) {
    event->ignore();
    return;
  }
  QPlainTextEdit::dropEvent(event);
}

}  // namespace qtface
