#pragma once
// A view's picture drawn into an image on the drawing thread
// (DrawingThread.h): the view paints the image once it is ready and nothing
// of the picture until then. A drawing is cancelled when another picture
// replaces its own, when the view wants another size, or when the view goes;
// an image drawn for a picture since replaced is never shown.
#include <QImage>
#include <QObject>
#include <QSize>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>

#include "pictures/Graphic.h"

class QWidget;

namespace qtface {

class TDrawingThread;

// Draws `graphic` for a view of `size` logical pixels at `ratio` device
// pixels to one, on the drawing thread; may return early, with any image,
// once `stop` is requested.
using TPictureDraw =
    std::function<QImage(const pictures::TGraphic& graphic, QSize size, qreal ratio, const std::stop_token& stop)>;

class TBackgroundPicture final : public QObject {
  Q_OBJECT
 public:
  // A child of `view`, which it repaints when an image is ready.
  TBackgroundPicture(QWidget& view, TPictureDraw draw);
  // Cancels the drawing in hand, without waiting for it.
  ~TBackgroundPicture() override;

  // The picture shown from now on (null: none). Another than the last one
  // cancels the last one's drawing and forgets its image.
  void SetPicture(std::shared_ptr<const pictures::TGraphic> picture);
  const pictures::TGraphic* Picture() const { return picture_.get(); }

  // The image to paint for the view at `size` and `ratio`: the picture drawn
  // at that size, or a null image while it is being drawn. Starts the
  // drawing when none is in hand for that size; an image of the same picture
  // at another size is shown meanwhile.
  const QImage& ImageFor(QSize size, qreal ratio);

  // Whether a drawing is in hand: asked for, and neither shown nor cancelled.
  bool Drawing() const { return drawing_; }

 private:
  struct TMailbox;
  struct TKey {
    QSize Size;
    qreal Ratio = 0;
    bool operator==(const TKey&) const = default;
  };

  void Start(const TKey& key);
  void Cancel();
  void Deliver(std::uint64_t drawing, const QImage& image);

  QWidget& view_;
  TPictureDraw draw_;
  std::shared_ptr<const pictures::TGraphic> picture_;
  QImage image_;
  TKey imageKey_;
  // The drawing in hand, counted so that a late image of an earlier one is known.
  std::uint64_t drawingNumber_ = 0;
  TKey drawingKey_;
  bool drawing_ = false;
  std::stop_source stop_;
  std::shared_ptr<TMailbox> mailbox_;
  std::shared_ptr<TDrawingThread> thread_;
};

}  // namespace qtface
