#include "ui/zurWheelGuard.h"

#include "ui/ZurDataControls.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QWheelEvent>

namespace {

bool Guarded(QWidget* w) {
  return AsDataControl(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w);
}

// A spin box steps by one under the clerk's hand; a date box counts as a
// date, and a list's order means nothing to step through.
bool MaySpin(QWidget* w) {
  return qobject_cast<QAbstractSpinBox*>(w) && !qobject_cast<QDateTimeEdit*>(w);
}

// The page the control sits on scrolls as if the wheel were over its empty
// background.
void ScrollPage(QWidget* control, const QWheelEvent& wheel) {
  for (QWidget* p = control->parentWidget(); p; p = p->parentWidget()) {
    auto* area = qobject_cast<QAbstractScrollArea*>(p);
    if (!area) continue;
    QWidget* viewport = area->viewport();
    QWheelEvent page(control->mapTo(viewport, wheel.position()), wheel.globalPosition(), wheel.pixelDelta(),
                     wheel.angleDelta(), wheel.buttons(), wheel.modifiers(), wheel.phase(), wheel.inverted(),
                     wheel.source(), wheel.pointingDevice());
    QCoreApplication::sendEvent(viewport, &page);
    return;
  }
}

class TWheelGuard : public QObject {
public:
  using QObject::QObject;

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Wheel) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w) return false;
    if (MaySpin(w) && w->hasFocus()) return false;
    ScrollPage(w, *static_cast<QWheelEvent*>(event));
    // Taken here: the control must not see it, and the page has had it.
    event->accept();
    return true;
  }
};

TWheelGuard* Guard() {
  static auto* guard = new TWheelGuard;
  return guard;
}

void Protect(QWidget* w) {
  w->removeEventFilter(Guard());
  w->installEventFilter(Guard());
  // The wheel would first give the control the focus, and a focused spin box
  // steps: the focus comes from a click or the keyboard only.
  if ((w->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus) w->setFocusPolicy(Qt::StrongFocus);
}

} // namespace

void GuardWheel(QWidget* owner) {
  if (!owner) return;
  if (Guarded(owner)) Protect(owner);
  for (QWidget* w : owner->findChildren<QWidget*>())
    if (Guarded(w)) Protect(w);
}
