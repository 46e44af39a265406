/*
 * Builds a Qt widget tree from a runtime form and routes its events back through the application
 * object. The constructor scales the form's bounds and font to the screen, creates one view per
 * component through Build (parents first, memoised in widgets_), then links the focusable views
 * into a tab chain. Each handler goes through Dispatch, which counts running handlers in running_
 * and brings the memo panes up to date afterwards. Dropped files are classified by extension and
 * refused while a handler runs.
 */
#include "qt/FormWindow.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEvent>
#include <QMimeData>
#include <QPalette>
#include <QScreen>
#include <QUrl>
#include <algorithm>

#include "qt/PaneView.h"
#include "qt/QtText.h"
#include "runtime/components/Application.h"
#include "runtime/components/Picture.h"
#include "runtime/components/PictureKinds.h"
#include "runtime/text/AsciiCase.h"
#include "runtime/text/NumberText.h"

namespace qtface {
namespace {

// The resolution assumed when there is no screen to ask.
inline constexpr double kFallbackDpi = 96.0;

// Accessible names of the panes that have no frame to name them.
struct TPaneName {
  const char* Component;
  const char* Name;
};
inline constexpr TPaneName kPaneNames[] = {
    {"Memo1", "Status log"},
    {"Memo4", "HTML report"},
};

// A caption on the memo's parent wins; kPaneNames is consulted only when there is none, and the
// memo's own Name is the last resort.
QString PaneAccessibleName(const rt::TMemo& memo) {
  if (memo.Parent != nullptr && !memo.Parent->Caption.empty()) return ToQString(memo.Parent->Caption);
  for (const TPaneName& pane : kPaneNames)
    if (memo.Name == pane.Component) return QString::fromUtf8(pane.Name);
  return QString::fromStdString(memo.Name);
}

// Asked once per window; with no primary screen the scale falls back to 96 dpi.
double PrimaryScreenDpi() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->logicalDotsPerInch() : kFallbackDpi;
}

}  // namespace

// The txt test comes before the picture table, and the extension is lowercased first, so
// "notes.TXT" is a data file.
TDroppedFile ClassifyDroppedFile(std::string_view path) {
  const std::string ext = rt::AsciiLower(rt::ExtensionOf(path));
  if (ext == "txt") return TDroppedFile::DataFile;
  if (rt::PictureKindOf(path) != nullptr) return TDroppedFile::Picture;
  return TDroppedFile::None;
}

QFont WindowFont(const rt::TFont& design, const TScreenScale& scale) {
  const QString family = QString::fromStdString(design.Name);
  QFont font(family);
  // The design's family where the system has it; else Latin text in the
  // system's sans-serif, the Chinese captions from a face that has them.
  font.setFamilies({family, QStringLiteral("Sans Serif"), QStringLiteral("Noto Sans CJK TC")});
  font.setStyleHint(QFont::SansSerif);
  font.setWeight(QFont::Normal);
  // Kept at one pixel or more, so a zero or negative scaled height still gives a usable size.
  font.setPixelSize(std::max(1, scale.Pixels(design.Height)));
  return font;
}

TFormWindow::TFormWindow(rt::TForm& form, QWidget* parent)
    : TFormWindow(form, TScreenScale(PrimaryScreenDpi()), parent) {}

TFormWindow::TFormWindow(rt::TForm& form, const TScreenScale& scale, QWidget* parent)
    : QWidget(parent), form_(form), scale_(scale) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(ToQString(form.Caption));
  setAccessibleName(windowTitle());
  // The window's size is its client area's; a window manager's frame comes on top.
  const QRect bounds = scale_.Rect(form.Bounds);
  move(bounds.topLeft());
  resize(bounds.size());
  setFont(WindowFont(form.Font, scale_));
  QPalette colours = palette();
  // The window's background is the application's button colour; setAutoFillBackground below makes
  // Qt paint it.
  colours.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
  setPalette(colours);
  setAutoFillBackground(true);
  setAcceptDrops(true);

  // Build makes each parent before its child and remembers what it made, so the order of
  // Components() does not matter for nesting.
  for (rt::TControl* control : form.Components()) Build(*control);

  // The tab order is the layout's order.
  for (rt::TControl* control : form.Components()) {
    // at() cannot miss here: the loop above built a widget for every component.
    QWidget* widget = widgets_.at(control);
    // A radio group adds each of its buttons rather than itself, so Tab moves between the choices;
    // group boxes and images stay out of the chain.
    if (auto* group = qobject_cast<TRadioGroupView*>(widget)) {
      for (QRadioButton* button : group->Buttons()) tabOrder_.push_back(button);
    } else if (qobject_cast<TButtonView*>(widget) != nullptr || qobject_cast<TPaneView*>(widget) != nullptr) {
      tabOrder_.push_back(widget);
    }
  }
  // Chains neighbours pairwise: for [A, B, C] it sets A to B, then B to C.
  for (std::size_t i = 1; i < tabOrder_.size(); ++i) QWidget::setTabOrder(tabOrder_[i - 1], tabOrder_[i]);
  if (!tabOrder_.empty()) tabOrder_.front()->setFocus(Qt::OtherFocusReason);

  // The runtime form closes the window through this hook; the destructor clears it, so a later
  // call cannot reach a destroyed window.
  form_.OnClose = [this] { close(); };
}

TFormWindow::~TFormWindow() { form_.OnClose = nullptr; }

QWidget* TFormWindow::Build(rt::TControl& control) {
  // A parent reached from several children, and again from the constructor's loop, is built only
  // once.
  if (auto found = widgets_.find(&control); found != widgets_.end()) return found->second;
  // Recurses up the parent chain so a child is created inside its already-built parent widget; a
  // control without a parent goes straight onto this window.
  QWidget* parent = control.Parent != nullptr ? Build(*control.Parent) : this;
  TDispatch dispatch = [this](const std::function<void()>& handler) { Dispatch(handler); };
  QWidget* widget = nullptr;
  switch (control.Kind) {
    case rt::TControlKind::Button:
      widget = new TButtonView(static_cast<rt::TButton&>(control), dispatch, parent);
      break;
    case rt::TControlKind::GroupBox:
      widget = new TGroupBoxView(static_cast<rt::TGroupBox&>(control), parent);
      break;
    case rt::TControlKind::RadioGroup:
      widget = new TRadioGroupView(static_cast<rt::TRadioGroup&>(control), dispatch, parent);
      break;
    case rt::TControlKind::Image: {
      auto* image = new TImageView(static_cast<rt::TImage&>(control), parent);
      widget = image;
      image->setAccessibleName(control.Parent != nullptr ? ToQString(control.Parent->Caption)
                                                         : QString::fromStdString(control.Name));
      break;
    }
    case rt::TControlKind::Memo: {
      auto& memo = static_cast<rt::TMemo&>(control);
      auto* pane = new TPaneView(memo, dispatch, parent);
      pane->setAccessibleName(PaneAccessibleName(memo));
      panes_.push_back(pane);
      widget = pane;
      break;
    }
  }
  // The geometry is scaled from the design bounds, relative to the parent widget; an image then
  // works out its on-screen size from it.
  widget->setGeometry(scale_.Rect(control.Bounds));
  if (auto* image = qobject_cast<TImageView*>(widget)) image->UpdateScreenSize();
  widgets_.emplace(&control, widget);
  return widget;
}

QWidget* TFormWindow::ComponentWidget(const std::string& name) const {
  rt::TControl* control = form_.FindComponent(name);
  if (control == nullptr) return nullptr;
  auto found = widgets_.find(control);
  return found != widgets_.end() ? found->second : nullptr;
}

void TFormWindow::RunCreate() {
  if (form_.OnCreate) Dispatch(form_.OnCreate);
}

// running_ stays above zero for the whole handler, including any modal dialog it opens, which is
// what makes the drag and drop events refuse files meanwhile.
void TFormWindow::Dispatch(const std::function<void()>& handler) {
  ++running_;
  rt::Application().Run(handler);
  --running_;
  SyncPanes();
}

void TFormWindow::SyncPanes() {
  for (TPaneView* pane : panes_) pane->Sync();
}

bool TFormWindow::event(QEvent* event) {
  // The number texts use the regional decimal separator as it is now.
  if (event->type() == QEvent::LocaleChange) rt::Application().Run(rt::ReadDecimalSeparator);
  return QWidget::event(event);
}

const std::function<void(const std::string&)>* TFormWindow::DropHandler(const QMimeData* mime,
                                                                         std::string& path) const noexcept {
  // Used by the drag events, which must not throw into Qt; any exception means the drop is
  // refused.
  try {
    return DropHandlerOf(mime, path);
  } catch (...) {
    // Out of memory while looking at the drop: it is not taken.
    return nullptr;
  }
}

const std::function<void(const std::string&)>* TFormWindow::DropHandlerOf(const QMimeData* mime,
                                                                           std::string& path) const {
  if (mime == nullptr || !mime->hasUrls()) return nullptr;
  // One file at a time: the first one dropped.
  const QList<QUrl> urls = mime->urls();
  // Only the first URL counts, and only when it names a local file.
  if (urls.isEmpty() || !urls.first().isLocalFile()) return nullptr;
  path = PathFromQString(urls.first().toLocalFile());
  const std::function<void(const std::string&)>* handler = nullptr;
  switch (ClassifyDroppedFile(path)) {
    case TDroppedFile::DataFile:
      handler = &OnDataFileDropped;
      break;
    case TDroppedFile::Picture:
      handler = &OnPictureDropped;
      break;
    case TDroppedFile::None:
      break;
  }
  // A callback that holds no callable also refuses the drop, so a window with nothing connected
  // accepts no drags.
  return handler != nullptr && *handler ? handler : nullptr;
}

void TFormWindow::dragEnterEvent(QDragEnterEvent* event) {
  std::string path;
  // Accepting on both enter and move keeps the cursor showing that a drop is possible; the path
  // found here is discarded.
  if (running_ == 0 && DropHandler(event->mimeData(), path) != nullptr) event->acceptProposedAction();
}

void TFormWindow::dragMoveEvent(QDragMoveEvent* event) {
  std::string path;
  if (running_ == 0 && DropHandler(event->mimeData(), path) != nullptr) event->acceptProposedAction();
}

void TFormWindow::dropEvent(QDropEvent* event) {
  // A drop that arrives while a handler runs is ignored, not queued.
  if (running_ > 0) return;
  // The handler runs, and fails, inside Dispatch, as a click's does.
  Dispatch([this, event] {
    // The drop is examined again inside Dispatch, so an exception while reading it is handled as
    // any handler's would be.
    std::string path;
    const std::function<void(const std::string&)>* handler = DropHandlerOf(event->mimeData(), path);
    if (handler == nullptr) return;
    event->acceptProposedAction();
    // Copied before it runs, so a handler that reassigns OnDataFileDropped or OnPictureDropped
    // does not destroy the function being called.
    const std::function<void(const std::string&)> run = *handler;
    run(path);
  });
}

}  // namespace qtface
