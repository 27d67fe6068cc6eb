#pragma once

class QWidget;

// The mouse wheel scrolls pages; it never changes a value on its way over a
// control. A clerk scrolls long pages all day, and a list or a date that
// stepped under the pointer would change the declaration unseen.
//
// GuardWheel visits owner and every widget under it and guards the controls
// that hold a value: every data-aware control, lists, date boxes and spin
// boxes. Over a guarded control the wheel scrolls the nearest scrolling
// page around it (nothing, where there is none) and leaves the value alone;
// only a spin box that has the focus steps its value, the clerk's evident
// intent. The wheel no longer gives these controls the focus either.
// Visiting a widget twice guards it once.
void GuardWheel(QWidget* owner);
