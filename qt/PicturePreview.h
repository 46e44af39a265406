#pragma once
// The open-picture dialog's preview: the selected picture shrunk to fit, and
// its size, read with the program's own picture readers; a picture they
// cannot read shows their message instead. The file is read at once; the
// picture is drawn in the background and shown once drawn.
#include <QLabel>
#include <QString>
#include <QWidget>
#include <memory>

#include "pictures/Graphic.h"

namespace qtface {

class TPreviewArea;

class TPicturePreview final : public QWidget {
  Q_OBJECT
 public:
  explicit TPicturePreview(QWidget* parent = nullptr);
  ~TPicturePreview() override;

  // Shows the picture in the file (a folder or an empty name clears the preview).
  void ShowFile(const QString& path);

  const pictures::TGraphic* Graphic() const { return graphic_.get(); }
  QString Caption() const { return caption_->text(); }

 private:
  std::shared_ptr<const pictures::TGraphic> graphic_;
  TPreviewArea* area_;
  QLabel* caption_;
};

}  // namespace qtface
