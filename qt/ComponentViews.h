#pragma once
// The widgets that show the window's components. Each is bound to one model
// (runtime/components/Components.h): it shows the model's caption, enabled state and
// content, follows the model's changes, and hands the user's actions to the
// window's handlers through the dispatcher.
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>
#include <functional>
#include <vector>

#include "runtime/components/Components.h"

namespace qtface {

// Runs one event's handler: through the application object, so that a
// failure becomes the error box, and then brings the panes in step.
using TDispatch = std::function<void(const std::function<void()>&)>;

class TButtonView final : public QPushButton {
  Q_OBJECT
 public:
  TButtonView(rt::TButton& button, TDispatch dispatch, QWidget* parent);
  ~TButtonView() override;
  void Sync();

 private:
  rt::TButton& button_;
  TDispatch dispatch_;
};

class TGroupBoxView final : public QGroupBox {
  Q_OBJECT
 public:
  TGroupBoxView(rt::TGroupBox& group, QWidget* parent);
  ~TGroupBoxView() override;
  void Sync();

 private:
  rt::TGroupBox& group_;
};

// A group box of radio buttons, one per item, spread evenly down the box.
class TRadioGroupView final : public QGroupBox {
  Q_OBJECT
 public:
  TRadioGroupView(rt::TRadioGroup& group, TDispatch dispatch, QWidget* parent);
  ~TRadioGroupView() override;
  void Sync();
  const std::vector<QRadioButton*>& Buttons() const { return buttons_; }

 private:
  rt::TRadioGroup& group_;
  TDispatch dispatch_;
  std::vector<QRadioButton*> buttons_;
};

class TBackgroundPicture;

// The picture box: the picture's top-left corner, unscaled, clipped to the
// box, drawn in the background and shown once drawn. A screen reader is told
// the picture at once, whether drawn or not.
class TImageView final : public QWidget {
  Q_OBJECT
 public:
  TImageView(rt::TImage& image, QWidget* parent);
  ~TImageView() override;
  void Sync();
  // Tells the model the box's size in device pixels.
  void UpdateScreenSize();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Describe();

  rt::TImage& image_;
  TBackgroundPicture* picture_;
  bool describeQueued_ = false;
};

}  // namespace qtface
