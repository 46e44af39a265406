#include "qt/GroupBoxStyle.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QStyleOption>
#include <qdrawutil.h>

#include <algorithm>

namespace qtface {
namespace {

// The caption's distance from the box's left edge, as classic desktops draw it.
constexpr int kCaptionIndent = 8;
// The etched line: a dark and a light line of one pixel each.
constexpr int kFrameWidth = 2;

// A box with a check box in its title is left to the platform's style: it
// draws the check box, its focus and its hit area together.
const QStyleOptionGroupBox* PlainGroupBox(QStyle::ComplexControl control, const QStyleOptionComplex* option) {
  if (control != QStyle::CC_GroupBox) return nullptr;
  const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
  if (box == nullptr || (box->subControls & QStyle::SC_GroupBoxCheckBox)) return nullptr;
  return box;
}

bool IsFlat(const QStyleOptionGroupBox& box) { return (box.features & QStyleOptionFrame::Flat) != 0; }

// The caption's line: the font's height, or nothing for a box without one.
int CaptionHeight(const QStyleOptionGroupBox& box) { return box.text.isEmpty() ? 0 : box.fontMetrics.height(); }

}  // namespace

TGroupBoxStyle::TGroupBoxStyle() : QProxyStyle(QApplication::style()->name()) {}

QRect TGroupBoxStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                                     const QWidget* widget) const {
  const QStyleOptionGroupBox* box = PlainGroupBox(control, option);
  if (box == nullptr) return QProxyStyle::subControlRect(control, option, subControl, widget);
  const int captionHeight = CaptionHeight(*box);
  // The frame's top line runs through the middle of the caption.
  const QRect frame = box->rect.adjusted(0, captionHeight / 2, 0, 0);
  switch (subControl) {
    case SC_GroupBoxFrame:
      return frame;
    case SC_GroupBoxContents: {
      const int width = IsFlat(*box) ? 0 : kFrameWidth;
      return frame.adjusted(width, std::max(width, captionHeight - captionHeight / 2), -width, -width);
    }
    case SC_GroupBoxLabel: {
      if (box->text.isEmpty()) return {};
      const int indent = IsFlat(*box) ? 0 : kCaptionIndent;
      // Half a space on either side keeps the frame's line off the caption.
      const QSize size(box->fontMetrics.size(Qt::TextShowMnemonic, box->text + QLatin1Char(' ')).width(),
                       captionHeight);
      const QRect line = box->rect.adjusted(indent, 0, -indent, 0);
      return alignedRect(box->direction, box->textAlignment & Qt::AlignHorizontal_Mask, size,
                         QRect(line.left(), line.top(), line.width(), captionHeight));
    }
    default:
      return QProxyStyle::subControlRect(control, option, subControl, widget);
  }
}

void TGroupBoxStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                        const QWidget* widget) const {
  const QStyleOptionGroupBox* box = PlainGroupBox(control, option);
  if (box == nullptr) {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    return;
  }
  const QRect caption = proxy()->subControlRect(control, box, SC_GroupBoxLabel, widget);
  if (box->subControls & SC_GroupBoxFrame) {
    QStyleOptionFrame frame;
    frame.QStyleOption::operator=(*box);
    frame.features = box->features;
    frame.lineWidth = box->lineWidth;
    frame.midLineWidth = box->midLineWidth;
    frame.rect = proxy()->subControlRect(control, box, SC_GroupBoxFrame, widget);
    painter->save();
    // The caption breaks the frame's top line.
    if (!caption.isEmpty()) painter->setClipRegion(QRegion(box->rect).subtracted(caption));
    proxy()->drawPrimitive(PE_FrameGroupBox, &frame, painter, widget);
    painter->restore();
  }
  if ((box->subControls & SC_GroupBoxLabel) && !box->text.isEmpty()) {
    int flags = Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextShowMnemonic;
    if (!proxy()->styleHint(SH_UnderlineShortcut, box, widget)) flags |= Qt::TextHideMnemonic;
    // In the painter's font, which is the box's own.
    proxy()->drawItemText(painter, caption, flags, box->palette, (box->state & State_Enabled) != 0, box->text,
                          QPalette::WindowText);
  }
}

void TGroupBoxStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                   const QWidget* widget) const {
  const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
  if (element != PE_FrameGroupBox || frame == nullptr) {
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    return;
  }
  // Etched: a dark line with a light one inside it on the top and left, and
  // outside it on the bottom and right. A flat box keeps its top line only.
  if (frame->features & QStyleOptionFrame::Flat) {
    const QRect r = frame->rect;
    qDrawShadeLine(painter, r.left(), r.top(), r.right(), r.top(), frame->palette, true, 1, 0);
  } else {
    qDrawShadeRect(painter, frame->rect, frame->palette, true, 1, 0);
  }
}

QStyle* GroupBoxStyle() {
  static QPointer<TGroupBoxStyle> style;
  if (style.isNull()) {
    style = new TGroupBoxStyle;
    style->setParent(QCoreApplication::instance());
  }
  return style.data();
}

}  // namespace qtface
