#include "qt/accessibility/Accessibility.h"

#include <QAccessibleWidget>
#include <QVariant>

namespace qtface {
namespace {

// The dynamic property that carries a widget's role to the factory.
constexpr char kRoleProperty[] = "faceidAccessibleRole";

QAccessibleInterface* RoleFactory(const QString& /*className*/, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (widget == nullptr) return nullptr;
  const QVariant role = widget->property(kRoleProperty);
  if (!role.isValid()) return nullptr;
  return new QAccessibleWidget(widget, static_cast<QAccessible::Role>(role.toInt()));
}

}  // namespace

void SetAccessibleRole(QWidget& widget, QAccessible::Role role) {
  static const bool installed = [] {
    QAccessible::installFactory(RoleFactory);
    return true;
  }();
  (void)installed;
  widget.setProperty(kRoleProperty, static_cast<int>(role));
}

TAnnouncer::TAnnouncer(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Announcer"));
  SetAccessibleRole(*this, QAccessible::Notification);
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setGeometry(0, 0, 1, 1);
}

void TAnnouncer::Announce(const QString& text) {
  if (text.isEmpty()) return;
  // The name first (Qt tells the change, so the reader's cache holds it),
  // then the showing that a reader speaks.
  setAccessibleName(text);
  if (!QAccessible::isActive()) return;
  QAccessibleEvent shown(this, QAccessible::ObjectShow);
  QAccessible::updateAccessibility(&shown);
}

}  // namespace qtface
