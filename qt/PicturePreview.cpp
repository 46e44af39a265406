#include "qt/PicturePreview.h"

#include <QFileInfo>
#include <QFrame>
#include <QPainter>
#include <QVBoxLayout>
#include <new>

#include "pictures/BmpReader.h"
#include "qt/accessibility/Accessibility.h"
#include "qt/drawing/BackgroundPicture.h"
#include "qt/drawing/PictureImages.h"
#include "qt/QtText.h"
#include "runtime/components/Picture.h"
#include "runtime/components/PictureDescription.h"
#include "runtime/text/Exception.h"
#include "runtime/text/Texts.h"

namespace qtface {

// The preview's picture area, in logical pixels. A large bitmap is shown
// through the thumbnail its reader keeps, which is at least this large.
inline constexpr int kPreviewSide = 160;
static_assert(kPreviewSide <= pictures::kBmpThumbnailSide);

class TPreviewArea final : public QFrame {
 public:
  explicit TPreviewArea(QWidget* parent) : QFrame(parent), picture_(new TBackgroundPicture(*this, FittedImage)) {
    setObjectName(QStringLiteral("PicturePreviewArea"));
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setFixedSize(kPreviewSide, kPreviewSide);
    SetAccessibleRole(*this, QAccessible::Graphic);
    setAccessibleName(ToQString(rt::Text(rt::TextId::PreviewName)));
  }

  void Show(std::shared_ptr<const pictures::TGraphic> graphic) {
    picture_->SetPicture(std::move(graphic));
    update();
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QFrame::paintEvent(event);
    const QRect inside = contentsRect();
    const QImage& drawn = picture_->ImageFor(inside.size(), devicePixelRatioF());
    if (drawn.isNull()) return;
    QPainter painter(this);
    painter.drawImage(QPointF(inside.topLeft()), drawn);
  }

 private:
  TBackgroundPicture* picture_;
};

TPicturePreview::TPicturePreview(QWidget* parent)
    : QWidget(parent), area_(new TPreviewArea(this)), caption_(new QLabel(this)) {
  setObjectName(QStringLiteral("PicturePreview"));
  caption_->setObjectName(QStringLiteral("PicturePreviewCaption"));
  caption_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  caption_->setWordWrap(true);
  caption_->setTextFormat(Qt::PlainText);
  caption_->setFixedWidth(kPreviewSide);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(area_);
  layout->addWidget(caption_);
  layout->addStretch(1);
  ShowFile({});
}

TPicturePreview::~TPicturePreview() = default;

void TPicturePreview::ShowFile(const QString& path) {
  // The last picture goes before the next is read.
  graphic_.reset();
  area_->Show(nullptr);
  QString caption;
  if (!path.isEmpty() && !QFileInfo(path).isDir()) {
    try {
      graphic_ = rt::LoadGraphicFromFile(PathFromQString(path), rt::TLoadFor::Preview);
      caption = QStringLiteral("%1 \u00D7 %2").arg(graphic_->Width()).arg(graphic_->Height());
    } catch (const rt::Exception& e) {
      caption = ToQString(e.Message);
    } catch (const std::bad_alloc&) {
      caption = ToQString(rt::Text(rt::TextId::OutOfMemory));
    } catch (const std::exception& e) {
      caption = ToQString(e.what());
    } catch (...) {
      // A failure without a message leaves the caption empty.
    }
  }
  area_->Show(graphic_);
  caption_->setText(caption);
  // A file the readers refuse is told by their message, as the caption shows it.
  area_->setAccessibleDescription(graphic_ || caption.isEmpty()
                                      ? ToQString(rt::DescribePicture(graphic_.get(), PathFromQString(path)))
                                      : caption);
}

}  // namespace qtface
