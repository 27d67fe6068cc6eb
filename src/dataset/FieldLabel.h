#pragma once

#include "dataset/FieldTypes.h"

#include <QString>
#include <memory>

// How the program names a field to the clerk. Messages about a field (a data
// check, a code the table lacks, a value the field cannot hold) name it as
// the form shows it: page, row code, column and caption, such as
// "Quadro IK, IK4 col. 2 Apprendisti e disabili". The wording lives in the
// form description, which sits above the modules that write these messages;
// so the modules ask this small interface, and the application object
// installs the labeller built from the form description at start-up.
//
// Without a labeller, or for a field the form does not show, a field is named
// by its dataset name: the message stays true, only less friendly.

namespace zur {

class TFieldLabeller {
public:
  virtual ~TFieldLabeller() = default;
  // The form's name of the field (dataset field names compared without regard
  // to case); empty when the form does not show it.
  virtual QString Label(const QString& fieldName) const = 0;
};

// Installs the program-wide labeller; nullptr removes it. The previous one is
// released when nothing else holds it.
void SetFieldLabeller(std::shared_ptr<const TFieldLabeller> labeller);
// The installed labeller; nullptr when none.
std::shared_ptr<const TFieldLabeller> CurrentFieldLabeller();

// The installed labeller's name of the field, else the field name itself.
QString FieldLabel(const QString& fieldName);
// Whether the installed labeller knows the field.
bool HasFieldLabel(const QString& fieldName);

// What a box of that type takes, for the messages that refuse a value:
// "scrivere un numero intero", "scrivere un importo in euro, per esempio 1234
// o 1234,56", ...
QString WhatToWrite(TFieldType type);

// Installs a labeller for the lifetime of the object and puts the previous
// one back when it goes (the application object, a test).
class TFieldLabellerScope {
public:
  explicit TFieldLabellerScope(std::shared_ptr<const TFieldLabeller> labeller);
  ~TFieldLabellerScope();
  TFieldLabellerScope(const TFieldLabellerScope&) = delete;
  TFieldLabellerScope& operator=(const TFieldLabellerScope&) = delete;

private:
  std::shared_ptr<const TFieldLabeller> m_previous;
};

} // namespace zur
