#include "qt/ComponentViews.h"

#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "qt/accessibility/Accessibility.h"
#include "qt/drawing/BackgroundPicture.h"
#include "qt/drawing/PictureImages.h"
#include "qt/GroupBoxStyle.h"
#include "qt/QtText.h"
#include "runtime/components/PictureDescription.h"

namespace qtface {

TButtonView::TButtonView(rt::TButton& button, TDispatch dispatch, QWidget* parent)
    : QPushButton(parent), button_(button), dispatch_(std::move(dispatch)) {
  setObjectName(QString::fromStdString(button.Name));
  // Enter clicks the focused button, as Space does.
  setAutoDefault(true);
  connect(this, &QPushButton::clicked, this, [this] {
    dispatch_([this] {
      if (button_.OnClick) button_.OnClick();
    });
  });
  button_.OnChange = [this] { Sync(); };
  Sync();
}

TButtonView::~TButtonView() { button_.OnChange = nullptr; }

void TButtonView::Sync() {
  const QString caption = ToQString(button_.Caption);
  setText(caption);
  setAccessibleName(caption);
  setEnabled(button_.Enabled());
}

TGroupBoxView::TGroupBoxView(rt::TGroupBox& group, QWidget* parent) : QGroupBox(parent), group_(group) {
  setObjectName(QString::fromStdString(group.Name));
  setStyle(GroupBoxStyle());
  group_.OnChange = [this] { Sync(); };
  Sync();
}

TGroupBoxView::~TGroupBoxView() { group_.OnChange = nullptr; }

void TGroupBoxView::Sync() {
  const QString caption = ToQString(group_.Caption);
  setTitle(caption);
  setAccessibleName(caption);
  setEnabled(group_.Enabled());
}

TRadioGroupView::TRadioGroupView(rt::TRadioGroup& group, TDispatch dispatch, QWidget* parent)
    : QGroupBox(parent), group_(group), dispatch_(std::move(dispatch)) {
  setObjectName(QString::fromStdString(group.Name));
  // The frame only: the items keep the platform's style.
  setStyle(GroupBoxStyle());
  auto* layout = new QVBoxLayout(this);
  // Narrow side margins: the items' texts need the box's whole width.
  const QMargins margins = layout->contentsMargins();
  layout->setContentsMargins(margins.left() / 2, margins.top(), 0, margins.bottom());
  for (std::size_t i = 0; i < group_.Items.size(); ++i) {
    auto* button = new QRadioButton(ToQString(group_.Items[i]), this);
    button->setObjectName(QString::fromStdString(group.Name) + QStringLiteral("_Item%1").arg(i));
    button->setAccessibleName(button->text());
    layout->addWidget(button, 1);
    const auto index = static_cast<std::int32_t>(i);
    // clicked comes from the user only (mouse, Space, arrows), not from Sync.
    connect(button, &QRadioButton::clicked, this, [this, index](bool checked) {
      if (checked) dispatch_([this, index] { group_.SetItemIndex(index); });
      Sync();
    });
    buttons_.push_back(button);
  }
  group_.OnChange = [this] { Sync(); };
  Sync();
}

TRadioGroupView::~TRadioGroupView() { group_.OnChange = nullptr; }

void TRadioGroupView::Sync() {
  const QString caption = ToQString(group_.Caption);
  setTitle(caption);
  setAccessibleName(caption);
  setEnabled(group_.Enabled());
  const std::int32_t selected = group_.ItemIndex();
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    QRadioButton* button = buttons_[i];
    const bool checked = static_cast<std::int32_t>(i) == selected;
    // An exclusive group cannot uncheck its last checked button; no selection
    // (index -1) clears them all with the exclusivity lifted for a moment.
    if (!checked && button->isChecked()) {
      button->setAutoExclusive(false);
      button->setChecked(false);
      button->setAutoExclusive(true);
    } else if (checked && !button->isChecked()) {
      button->setChecked(true);
    }
    // Tab stops at the selected item only (the first when none is); the
    // arrows move between the items.
    const bool tabStop = checked || (selected < 0 && i == 0);
    button->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
  }
}

TImageView::TImageView(rt::TImage& image, QWidget* parent)
    : QWidget(parent), image_(image), picture_(new TBackgroundPicture(*this, CornerImage)) {
  setObjectName(QString::fromStdString(image.Name));
  SetAccessibleRole(*this, QAccessible::Graphic);
  image_.OnChange = [this] { Sync(); };
  Sync();
}

TImageView::~TImageView() { image_.OnChange = nullptr; }

void TImageView::Sync() {
  setEnabled(image_.Enabled());
  // A training run loads a picture an entry: each cancels the last one's
  // drawing before the paint that would start it.
  picture_->SetPicture(image_.Picture.Shared());
  // Told once the handler is over: a training run loads a picture an entry,
  // and a screen reader needs only the last.
  if (!describeQueued_) {
    describeQueued_ = true;
    QMetaObject::invokeMethod(this, &TImageView::Describe, Qt::QueuedConnection);
  }
  update();
}

void TImageView::Describe() {
  describeQueued_ = false;
  setAccessibleDescription(ToQString(rt::DescribePicture(image_.Picture.Graphic(), image_.Picture.FileName())));
}

void TImageView::UpdateScreenSize() {
  const qreal ratio = devicePixelRatioF();
  image_.ScreenWidth = static_cast<std::int32_t>(std::lround(width() * ratio));
  image_.ScreenHeight = static_cast<std::int32_t>(std::lround(height() * ratio));
}

void TImageView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  UpdateScreenSize();
}

void TImageView::paintEvent(QPaintEvent*) {
  const QImage& drawn = picture_->ImageFor(size(), devicePixelRatioF());
  if (drawn.isNull()) return;
  QPainter painter(this);
  painter.drawImage(QPointF(0, 0), drawn);
}

}  // namespace qtface
