/*
 * Keeps the form's box rules in an insertion-ordered vector indexed by upper-cased field name, and
 * holds one program-wide rules object behind a mutex that SetBoxRules, CurrentBoxRules and the
 * scope object swap. Readers receive a shared_ptr copy, so rules replaced in the meantime stay
 * alive while still in use. The free functions work from one box's description: BoxFilled decides
 * whether a value is worth checking, BoxFormatError checks it against the box's format, ComputeBox
 * sums a computed box's terms, and RelationText phrases those terms for messages.
 */
#include "declaration/ZurBoxRules.h"

#include "dataset/ClientDataSet.h"
#include "dataset/FieldTypes.h"
#include "declaration/ZurFiscalCode.h"

#include <QRegularExpression>
#include <mutex>

namespace {

// Guards only the pointer; the rules object itself is const once installed.
std::mutex g_mutex;
std::shared_ptr<const TZurBoxRules> g_rules;

bool AllDigits(const QString& text) {
  if (text.isEmpty()) return false;
  for (const QChar c : text)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  return true;
}

QString TermName(const QString& row, int column) {
  // Column 0 means the row has one box: ("IK4", 4) gives "IK4 col. 4", ("IK4", 0) gives "IK4".
  return column > 0 ? row + QStringLiteral(" col. %1").arg(column) : row;
}

} // namespace

QString TZurBox::Place() const {
  QString place = TermName(row, column);
  // The space is added only after a non-empty place, so an empty row with column 0 yields the
  // caption alone.
  if (!caption.isEmpty()) place += (place.isEmpty() ? QString() : QStringLiteral(" ")) + caption;
  return place;
}

void TZurBoxRules::Add(TZurBox box) {
  box.field = box.field.toUpper();
  const QString key = box.field;
  // The first box for a field wins; later boxes with the same name in any case are dropped.
  if (m_index.contains(key)) return;
  m_index.insert(key, m_boxes.size());
  m_boxes.push_back(std::move(box));
}

const TZurBox* TZurBoxRules::Find(const QString& field) const {
  const auto it = m_index.constFind(field.toUpper());
  // The pointer goes into m_boxes, so an Add that makes the vector reallocate invalidates it.
  return it == m_index.constEnd() ? nullptr : &m_boxes[*it];
}

std::vector<const TZurBox*> TZurBoxRules::Dependents(const QString& field) const {
  std::vector<const TZurBox*> out;
  const QString key = field.toUpper();
  for (const TZurBox& box : m_boxes)
    for (const TZurTerm& term : box.terms)
      if (term.field == key) {
        out.push_back(&box);
        break;
      }
  return out;
}

void SetBoxRules(std::shared_ptr<const TZurBoxRules> rules) {
  std::lock_guard lock(g_mutex);
  g_rules = std::move(rules);
}

std::shared_ptr<const TZurBoxRules> CurrentBoxRules() {
  std::lock_guard lock(g_mutex);
  return g_rules;
}

TZurBoxRulesScope::TZurBoxRulesScope(std::shared_ptr<const TZurBoxRules> rules)
    : m_previous(CurrentBoxRules()) {
  SetBoxRules(std::move(rules));
}

TZurBoxRulesScope::~TZurBoxRulesScope() {
  SetBoxRules(std::move(m_previous));
}

bool BoxFilled(const TField& field) {
  if (field.IsNull()) return false;
  switch (field.DataType()) {
  case TFieldType::String:
  case TFieldType::Memo:
    return !field.AsString().trimmed().isEmpty();
  case TFieldType::Date:
    return field.AsDate().isValid();
  default:
    // Every other type is read as a currency, so a numeric 0 counts as not filled.
    return !field.AsCurrency().IsZero();
  }
}

QString BoxFormatError(TZurBoxFormat format, const TField& field, const QDate& today) {
  if (format == TZurBoxFormat::None || !BoxFilled(field)) return {};
  const QString text = field.AsString().trimmed();
  auto wrong = [&text](const char* what) { return text + QString::fromUtf8(what); };
  switch (format) {
  case TZurBoxFormat::None:
    return {};
  case TZurBoxFormat::FiscalCode:
    return FiscalCodeMessage(text);
  case TZurBoxFormat::Cap:
    if (text.size() == 5 && AllDigits(text)) return {};
    return wrong(" non è un C.A.P. (cinque cifre)");
  case TZurBoxFormat::Province: {
    static const QRegularExpression sigla(QStringLiteral("^[A-Za-z]{2}$"));
    if (sigla.match(text).hasMatch()) return {};
    return wrong(" non è la sigla di una provincia (due lettere, EE per l'estero)");
  }
  case TZurBoxFormat::Month: {
    bool ok = false;
    const int month = text.toInt(&ok);
    if (ok && month >= 1 && month <= 12) return {};
    return wrong(" non è un mese (da 1 a 12)");
  }
  case TZurBoxFormat::Year:
    // A leading zero is refused: "0999" fails and "1999" passes.
    if (text.size() == 4 && AllDigits(text) && text.at(0) != QLatin1Char('0')) return {};
    return wrong(" non è un anno (quattro cifre)");
  case TZurBoxFormat::Phone:
    if (AllDigits(text)) return {};
    return wrong(" non è un numero di telefono o di fax (solo cifre)");
  case TZurBoxFormat::Email: {
    // Two addresses have their own message in the save's e-mail check.
    if (text.count(QLatin1Char('@')) > 1) return {};
    static const QRegularExpression address(QStringLiteral("^[^@\\s,;]+@[^@\\s,;]+\\.[^@\\s,;.]+$"));
    if (address.match(text).hasMatch()) return {};
    return wrong(" non è un indirizzo e-mail (uno solo, nella forma nome@dominio.it)");
  }
  case TZurBoxFormat::PastDate:
    // The comparison is strict, so a date equal to today is refused.
    if (field.AsDate() < today) return {};
    return field.AsDate().toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" non è una data passata");
  }
  return {};
}

Currency ComputeBox(const TZurBox& box, const TClientDataSet& ds) {
  Currency sum;
  for (const TZurTerm& term : box.terms) {
    const TField* f = ds.FindField(term.field);
    // Missing or null fields add nothing: IK1 = 100, IK2 null and a negative term IK4 = 30 give
    // 70.
    if (!f || f->IsNull()) continue;
    sum += term.sign > 0 ? f->AsCurrency() : -f->AsCurrency();
  }
  return sum;
}

QString RelationText(const TZurBox& box) {
  bool ownRow = !box.row.isEmpty();
  std::vector<int> columns;
  for (const TZurTerm& t : box.terms) {
    // The short form needs every term positive, in the box's own row and with a column.
    if (t.sign < 0 || t.row != box.row || t.column == 0) ownRow = false;
    columns.push_back(t.column);
  }
  if (ownRow) {
    bool consecutive = true;
    for (size_t i = 1; i < columns.size(); ++i)
      consecutive = consecutive && columns[i] == columns[i - 1] + 1;
    QString list;
    // Columns 1, 2, 3 give "1-3"; 1, 3 give "1, 3"; a single column 2 gives "2".
    if (consecutive && columns.size() > 1) {
      list = QStringLiteral("%1-%2").arg(columns.front()).arg(columns.back());
    } else {
      QStringList parts;
      for (int c : columns)
        parts << QString::number(c);
      list = parts.join(QStringLiteral(", "));
    }
    return QStringLiteral("alla somma delle colonne ") + list;
  }
  QString text = QStringLiteral("a");
  bool first = true;
  for (const TZurTerm& t : box.terms) {
    if (first)
      text += t.sign < 0 ? QStringLiteral(" -") : QString();
    else
      text += t.sign < 0 ? QStringLiteral(" -") : QStringLiteral(" +");
    text += QLatin1Char(' ') + TermName(t.row, t.column);
    first = false;
  }
  return text;
}
