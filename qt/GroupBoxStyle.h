#pragma once
// The frames (group boxes and the radio group) as a classic desktop draws
// them: an etched line round the box whose top runs through the middle of the
// caption, and the caption in the window's own font, 8 pixels in from the
// left. Everything else is the platform's style.
//
// The caption's font is the design's, regular; some styles draw group titles
// bold, which also costs the start a font of its own. Fusion, the style
// without a desktop, draws its frame from a PNG in Qt's resources, and reading
// that loads every image-format plugin Qt has.
#include <QProxyStyle>

namespace qtface {

class TGroupBoxStyle final : public QProxyStyle {
  Q_OBJECT
 public:
  // Over the application's style (the platform's, or the one -style chose).
  TGroupBoxStyle();

  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget = nullptr) const override;
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                       const QWidget* widget = nullptr) const override;
};

// The one instance every frame of the program uses; it lives as long as the
// application object.
QStyle* GroupBoxStyle();

}  // namespace qtface
