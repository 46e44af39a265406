// The metafile reader on arbitrary bytes, and the painter on what it reads:
// the first byte picks the format (even: EMF, odd: WMF), the rest is the
// file. A reader may refuse the bytes with DecodeError; anything else (a
// crash, a leak, undefined behaviour, an exception of another kind, a record
// naming a transform that is not there) is a finding. What is read is drawn
// offscreen as the picture box draws it (the picture's corner at its own
// size) and as the preview does (shrunk to fit), into small images.
#include <stdlib.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "pictures/DecodeError.h"
#include "metafile/MetafileReader.h"
#include "qt/pictures/PictureDrawing.h"

// Fontconfig keeps the patterns it has matched in caches that point into
// one another by offsets rather than pointers, so the leak checker cannot
// see that they are still held. They are fontconfig's, grow only with new
// font names, and are not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QGuiApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const metafile::MetafileFormat format =
      (data[0] & 1) ? metafile::MetafileFormat::Windows : metafile::MetafileFormat::Enhanced;
  std::unique_ptr<metafile::TMetafile> metafile;
  try {
    metafile = metafile::ReadMetafile(std::span(data + 1, size - 1), format);
  } catch (const pictures::DecodeError&) {
    return 0;
  }
  for (const metafile::TMetaRecord& record : metafile->Records()) {
    (void)metafile->TransformOf(record);
    (void)metafile->StyleOf(record);
    if (record.Kind == metafile::TMetaRecordKind::Text) (void)metafile->FontOf(record);
    if (record.Kind == metafile::TMetaRecordKind::Blit) {
      const metafile::TMetaBlit& blit = metafile->BlitOf(record);
      const std::size_t pixels = static_cast<std::size_t>(blit.Width) * static_cast<std::size_t>(blit.Height);
      if (blit.HasSource && blit.FirstPixel + pixels > metafile->List().Pixels.size()) __builtin_trap();
    }
    if (record.Kind == metafile::TMetaRecordKind::Path) {
      std::size_t needed = 0;
      for (metafile::TMetaVerb verb : metafile->VerbsOf(record))
        needed += verb == metafile::TMetaVerb::CubicTo ? 3 : verb == metafile::TMetaVerb::Close ? 0 : 1;
      if (needed != metafile->PointsOf(record).size()) __builtin_trap();
    }
  }
  QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  qtface::DrawPictureCorner(painter, *metafile, QSize(32, 32), 1.0);
  qtface::DrawPictureFitted(painter, *metafile, QRect(8, 8, 40, 40));
  return 0;
}
