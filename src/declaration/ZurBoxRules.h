#pragma once

#include "dataset/Currency.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <memory>
#include <vector>

class TClientDataSet;
class TField;

// What the form says of its boxes beyond their place: the format a box's
// value must have (a fiscal code, a C.A.P., a month ...) and how a computed
// box follows from other boxes of its page (IK5 = IK1 + IK2 + IK3 - IK4
// col. 4). The form description, which sits above the checks, holds these;
// the application object installs the rules built from it at start-up, as it
// installs the field labels, and the data checks, the window and zur24-cli
// all apply the same ones. Without installed rules only the checks that do
// not depend on the form run.

enum class TZurBoxFormat { None, FiscalCode, Cap, Province, Month, Year, Phone, Email, PastDate };

// One term of a computed box: a box of the same page, added or subtracted.
struct TZurTerm {
  int sign = 1;   // +1 or -1
  QString field;  // dataset field name, upper case
  QString row;    // "IK4"
  int column = 0; // 0: the row has one box
};

struct TZurBox {
  QString dataSet; // "cdsQuadroIK"
  QString field;   // upper case
  QString row;     // the form's row code; may be empty
  int column = 0;
  QString caption; // the column's caption, else the row's
  TZurBoxFormat format = TZurBoxFormat::None;
  std::vector<TZurTerm> terms; // not empty for a computed box

  bool Computed() const { return !terms.empty(); }
  // Row code, column and caption as the messages name the box:
  // "IK4 col. 4 Totale deduzioni".
  QString Place() const;
};

class TZurBoxRules {
public:
  void Add(TZurBox box);
  // By field name, without regard to case; nullptr when the form does not
  // show the field.
  const TZurBox* Find(const QString& field) const;
  const std::vector<TZurBox>& Boxes() const { return m_boxes; }
  // The computed boxes that have this field among their terms.
  std::vector<const TZurBox*> Dependents(const QString& field) const;

private:
  std::vector<TZurBox> m_boxes;
  QHash<QString, size_t> m_index;
};

// Installs the program-wide rules; nullptr removes them.
void SetBoxRules(std::shared_ptr<const TZurBoxRules> rules);
// The installed rules; nullptr when none.
std::shared_ptr<const TZurBoxRules> CurrentBoxRules();

// Installs rules for the lifetime of the object and puts the previous ones
// back when it goes.
class TZurBoxRulesScope {
public:
  explicit TZurBoxRulesScope(std::shared_ptr<const TZurBoxRules> rules);
  ~TZurBoxRulesScope();
  TZurBoxRulesScope(const TZurBoxRulesScope&) = delete;
  TZurBoxRulesScope& operator=(const TZurBoxRulesScope&) = delete;

private:
  std::shared_ptr<const TZurBoxRules> m_previous;
};

// Whether the field holds a value worth checking: a text that is not empty,
// a date, a number other than 0 (an integer box left at 0 was not filled).
bool BoxFilled(const TField& field);

// The sentence that says why the field's value does not have the format,
// beginning with the value itself: "13 non è un mese (da 1 a 12)",
// "RSSMRA70A01H501X non è un codice fiscale valido (carattere di controllo
// errato)". Empty when it has it or the box is not filled. A birth date must
// be before today.
QString BoxFormatError(TZurBoxFormat format, const TField& field, const QDate& today = QDate::currentDate());

// The value of a computed box from its terms on the dataset's current record.
Currency ComputeBox(const TZurBox& box, const TClientDataSet& ds);

// How a message states the relation: "alla somma delle colonne 1-3" when the
// terms are the other columns of the box's own row, otherwise the terms as
// the form writes them: "a IK11 col. 4 - IK19 col. 4 - IK20 col. 6".
QString RelationText(const TZurBox& box);
