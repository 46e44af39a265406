#include "qt/drawing/BackgroundPicture.h"

#include <QMetaObject>
#include <QWidget>
#include <mutex>
#include <new>
#include <utility>

#include "qt/drawing/DrawingThread.h"

namespace qtface {

// Where the drawing thread leaves an image: the view's picture while it
// lives, nobody once it has gone. The lock keeps the picture from going while
// an image is being posted to it; once posted, Qt drops the image with it.
struct TBackgroundPicture::TMailbox {
  std::mutex Mutex;
  TBackgroundPicture* Receiver;
};

TBackgroundPicture::TBackgroundPicture(QWidget& view, TPictureDraw draw)
    : QObject(&view), view_(view), draw_(std::move(draw)), mailbox_(std::make_shared<TMailbox>()) {
  setObjectName(QStringLiteral("BackgroundPicture"));
  mailbox_->Receiver = this;
}

TBackgroundPicture::~TBackgroundPicture() {
  {
    const std::lock_guard lock(mailbox_->Mutex);
    mailbox_->Receiver = nullptr;
  }
  stop_.request_stop();
}

void TBackgroundPicture::SetPicture(std::shared_ptr<const pictures::TGraphic> picture) {
  if (picture == picture_) return;
  Cancel();
  picture_ = std::move(picture);
  image_ = QImage();
  imageKey_ = {};
}

const QImage& TBackgroundPicture::ImageFor(QSize size, qreal ratio) {
  static const QImage kNone;
  if (!picture_ || size.isEmpty()) return kNone;
  const TKey key{size, ratio};
  if (imageKey_ != key && !(drawing_ && drawingKey_ == key)) Start(key);
  return image_;
}

void TBackgroundPicture::Start(const TKey& key) {
  Cancel();
  if (!thread_) thread_ = TDrawingThread::Acquire();
  drawing_ = true;
  drawingKey_ = key;
  const std::uint64_t number = ++drawingNumber_;
  thread_->Post([draw = draw_, picture = picture_, key, stop = stop_.get_token(), mailbox = mailbox_, number] {
    if (stop.stop_requested()) return;
    QImage image;
    try {
      image = draw(*picture, key.Size, key.Ratio, stop);
    } catch (...) {
      // A drawing cannot report; the view shows nothing of the picture.
      image = QImage();
    }
    if (stop.stop_requested()) return;
    const std::lock_guard lock(mailbox->Mutex);
    if (TBackgroundPicture* receiver = mailbox->Receiver)
      QMetaObject::invokeMethod(
          receiver, [receiver, number, image] { receiver->Deliver(number, image); }, Qt::QueuedConnection);
  });
}

void TBackgroundPicture::Cancel() {
  if (!drawing_) return;
  stop_.request_stop();
  stop_ = std::stop_source();
  drawing_ = false;
}

void TBackgroundPicture::Deliver(std::uint64_t drawing, const QImage& image) {
  if (!drawing_ || drawing != drawingNumber_) return;
  drawing_ = false;
  image_ = image;
  imageKey_ = drawingKey_;
  view_.update();
}

}  // namespace qtface
