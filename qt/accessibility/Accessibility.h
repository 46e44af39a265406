#pragma once
// What Qt's widgets do not tell a screen reader by themselves: the role of a
// plain widget (a picture is an image, not a filler), and news the program
// writes where the focus is not.
#include <QAccessible>
#include <QString>
#include <QWidget>

namespace qtface {

// Gives a plain widget its role for screen readers. Call it before the widget
// is first asked for: Qt keeps the answer.
void SetAccessibleRole(QWidget& widget, QAccessible::Role role);

// Tells a screen reader a text without moving the focus. Qt 6.4 has no call
// for that, and a screen reader follows only the focused control's text. An
// AT-SPI notification that becomes showing is what Orca speaks of an
// application whatever has the focus, as it does a desktop notification: this
// widget is one, empty and out of the way, named with each text it tells.
class TAnnouncer final : public QWidget {
  Q_OBJECT
 public:
  explicit TAnnouncer(QWidget* parent);
  void Announce(const QString& text);
};

}  // namespace qtface
