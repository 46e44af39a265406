#pragma once
// The window of a form: one widget per component, built from the form's
// layout scaled to the screen, every event run through the application
// object, and files dropped on the window handed to the form.
#include <QFont>
#include <QMimeData>
#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "qt/ComponentViews.h"
#include "qt/Scale.h"
#include "runtime/components/Form.h"

namespace qtface {

class TPaneView;

// What a dropped file is, by its extension in any case: a data file (txt) or
// a picture (a row of rt::kPictureKinds); anything else is not taken.
enum class TDroppedFile { None, DataFile, Picture };
TDroppedFile ClassifyDroppedFile(std::string_view path);

// The window font: the design's family, else the system's sans-serif (with a
// Chinese fallback, for the captions), at the design's character height, scaled.
QFont WindowFont(const rt::TFont& design, const TScreenScale& scale);

class TFormWindow final : public QWidget {
  Q_OBJECT
 public:
  // Builds the window at the primary screen's resolution.
  explicit TFormWindow(rt::TForm& form, QWidget* parent = nullptr);
  TFormWindow(rt::TForm& form, const TScreenScale& scale, QWidget* parent = nullptr);
  ~TFormWindow() override;

  // Runs the form's creation handler.
  void RunCreate();
  // Runs one event's handler through the application object, then brings
  // the panes in step with what it changed.
  void Dispatch(const std::function<void()>& handler);
  void SyncPanes();

  const TScreenScale& Scale() const { return scale_; }
  // The widget of a component, by the component's name; null for none.
  QWidget* ComponentWidget(const std::string& name) const;
  // The focusable widgets in tab order.
  const std::vector<QWidget*>& TabOrder() const { return tabOrder_; }

  // Called with a file dropped on the window, as the file system names it.
  std::function<void(const std::string& path)> OnDataFileDropped;
  std::function<void(const std::string& path)> OnPictureDropped;

 protected:
  bool event(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  QWidget* Build(rt::TControl& control);
  // The handler for a drop, or null when the drop is not taken.
  const std::function<void(const std::string&)>* DropHandler(const QMimeData* mime, std::string& path) const noexcept;
  const std::function<void(const std::string&)>* DropHandlerOf(const QMimeData* mime, std::string& path) const;

  rt::TForm& form_;
  TScreenScale scale_;
  std::map<const rt::TControl*, QWidget*> widgets_;
  std::vector<TPaneView*> panes_;
  std::vector<QWidget*> tabOrder_;
  // Handlers running now; no file is taken while one runs (its dialog or
  // error box is up).
  int running_ = 0;
};

}  // namespace qtface
