#pragma once

#include "dataset/FieldLabel.h"
#include "forms/ZurFormDescription.h"

#include <QString>
#include <memory>

// The names the form gives its fields, for the messages that speak of them.
namespace zurform {

// The page as the clerk reads its name: "Frontespizio", "Quadro IK",
// "Quadro IR" (the regional rows belong to Quadro IR too).
QString PageLabel(const TFormPage& page);

// The form's name of the field: its page, then the row code and the column
// when the row has them, then the column's caption or else the row's:
//   "Quadro IK, IK4 col. 2 Apprendisti e disabili"
//   "Quadro IK, IK1 Retribuzioni spettanti al personale dipendente"
//   "Frontespizio, Periodo d'imposta - dal"
//   "Quadro IR, Sez. III col. 1 Codice regione" (the regional rows)
// Field names are compared without regard to case; empty when no page shows
// the field.
QString FieldLabelIn(const TZurFormDescription& form, const QString& fieldName);

// A labeller answering from the form's pages, every label worked out once.
std::shared_ptr<const zur::TFieldLabeller> MakeFieldLabeller(const TZurFormDescription& form);

} // namespace zurform
