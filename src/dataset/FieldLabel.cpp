/*
 * Keeps one process-wide field labeller behind a mutex. Readers get a shared_ptr copy, so a
 * labeller stays alive while it is in use even if another is installed meanwhile. An empty label
 * counts as no label, and FieldLabel then falls back to the raw field name. TFieldLabellerScope
 * installs a labeller for its own lifetime and puts back the previous one when destroyed.
 */
#include "dataset/FieldLabel.h"

#include <mutex>

namespace zur {

namespace {

std::mutex& LabellerMutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<const TFieldLabeller>& Installed() {
  static std::shared_ptr<const TFieldLabeller> labeller;
  return labeller;
}

} // namespace

// The replaced labeller is moved out and released only after the lock is dropped, so its
// destructor never runs while the mutex is held.
void SetFieldLabeller(std::shared_ptr<const TFieldLabeller> labeller) {
  std::shared_ptr<const TFieldLabeller> old;
  {
    const std::lock_guard<std::mutex> lock(LabellerMutex());
    old = std::exchange(Installed(), std::move(labeller));
  }
  // old is released here, outside the lock.
}

std::shared_ptr<const TFieldLabeller> CurrentFieldLabeller() {
  const std::lock_guard<std::mutex> lock(LabellerMutex());
  return Installed();
}

QString FieldLabel(const QString& fieldName) {
  if (const std::shared_ptr<const TFieldLabeller> labeller = CurrentFieldLabeller()) {
    QString label = labeller->Label(fieldName);
    if (!label.isEmpty()) return label;
  }
  return fieldName;
}

bool HasFieldLabel(const QString& fieldName) {
  const std::shared_ptr<const TFieldLabeller> labeller = CurrentFieldLabeller();
  return labeller && !labeller->Label(fieldName).isEmpty();
}

QString WhatToWrite(TFieldType type) {
  switch (type) {
  case TFieldType::Integer:
    return QStringLiteral("scrivere un numero intero, senza decimali");
  case TFieldType::Amount:
    return QStringLiteral("scrivere un importo in euro, per esempio 1234 o 1234,56");
  case TFieldType::Float:
    return QStringLiteral("scrivere un numero, con la virgola per i decimali");
  case TFieldType::Date:
    return QStringLiteral("scrivere una data gg/mm/aaaa");
  default:
    return QStringLiteral("scrivere un testo");
  }
}

// Nested scopes must end in reverse order, because each one restores the labeller it saw on entry.
TFieldLabellerScope::TFieldLabellerScope(std::shared_ptr<const TFieldLabeller> labeller)
    : m_previous(CurrentFieldLabeller()) {
  SetFieldLabeller(std::move(labeller));
}

TFieldLabellerScope::~TFieldLabellerScope() {
  SetFieldLabeller(std::move(m_previous));
}

} // namespace zur
