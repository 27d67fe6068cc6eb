#pragma once

#include "platform/Platform.h"

#include <QString>
#include <QStringList>
#include <array>

class TClientDataSet;

// The data checks that run before the declaration leaves the program (the
// last stage of every save with checks): mandatory data of the cover page and
// a few arithmetic rules of Quadro IK. They only report: no value is changed
// and nothing is undone.

// The five stored datasets in the order the checks visit them: Frontespizio,
// IK, IR, IR var, IS.
using TZurCheckedDataSets = std::array<TClientDataSet*, 5>;

// Visits every field of each dataset in field order, on its current record,
// and appends one line " - ..." per finding to messages. Returns true when
// nothing was found. A dataset being edited is posted by the rule that walks
// its records; datasets must be open. A null pointer is skipped.
bool CheckDeclarationData(QStringList& messages, const TZurCheckedDataSets& dataSets);

// The same checks as findings that name their box (dataset, field, and from
// the installed box rules the row code and caption), followed by the checks
// of the form's own rules (TZurBoxRules) when they are installed: every box
// of a wrong format (a fiscal code, a C.A.P., a month ...), every computed
// box whose stored value differs from its formula, and a tax period whose
// "dal" comes after its "al". Returns true when nothing was found.
bool CheckDeclarationFindings(std::vector<TZurFinding>& findings, const TZurCheckedDataSets& dataSets);

// The finding of one box: its dataset and field, with the row and caption
// of the installed box rules.
TZurFinding FindingOf(const QString& dataSet, const QString& field, const QString& message);

// The e-mail check that the save runs after CheckDeclarationData: more than
// one "@" in the text appends its line and returns false.
bool CheckSingleEmail(QStringList& messages, const QString& email);

// The mandatory fields and the descriptions their messages use, in the order
// of the list ("field=description").
const QStringList& MandatoryFieldList();
