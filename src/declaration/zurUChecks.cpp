#include "declaration/zurUChecks.h"

#include "dataset/ClientDataSet.h"
#include "dataset/FieldLabel.h"
#include "dataset/FieldTypes.h"
#include "declaration/ZurBoxRules.h"

#include <QDate>
#include <functional>
#include <optional>

namespace {

const QString kMissing = QStringLiteral(" - Dato obbligatorio mancante: ");

struct TMandatory {
  const char* field;
  const char* description;
};

constexpr TMandatory kMandatory[] = {
    {"SIRAPDENOM", "Denominazione Soggetti diversi dalle persone fisiche"},
    {"DIRAPPERIODOIMPOSTADAL", "Data inizio periodo di imposta"},
    {"DIRAPPERIODOIMPOSTAAL", "Data fine periodo di imposta"},
    {"SIRAPSTATO", "Stato"},
    {"SIRAPNATURAGIURIDICA", "Natura giuridica"},
    {"SIRAPSITUAZIONE", "Situazione"},
    {"SIRAPCODCARICA", "Codice carica"},
    {"LIRAPSESSO", "Sesso del dichiarante diverso dal contribuente"},
};

// A signatory with a personal (alphanumeric) fiscal code must give these, and
// only the first one missing is reported.
constexpr TMandatory kSignatoryPerson[] = {
    {"SIRAPCOGNOME", "Cognome del firmatario"},
    {"SIRAPNOME", "Nome del firmatario"},
    {"DIRAPDATANASCITA", "Data di nascita del firmatario"},
    {"SIRAPCOMUNENASCITA", "Comune di nascita del firmatario"},
    {"SIRAPPROVINCIANASCITA", "Provincia di nascita del firmatario"},
};

QString Latin(const char* text) {
  return QString::fromUtf8(text);
}

// The zero date of the family's Windows framework: a date field is present only after it.
const QDate kZeroDate(1899, 12, 30);

bool Present(const TField& field) {
  switch (field.DataType()) {
  case TFieldType::String:
  case TFieldType::Memo:
    return !field.AsString().isEmpty();
  case TFieldType::Date:
    return !field.IsNull() && field.AsDate() > kZeroDate;
  default: {
    // -1 is the failure marker of the conversion, so the value -1 itself
    // counts as absent, while 0 is present.
    const std::optional<double> n = ParseFloat(field.AsString());
    return n.value_or(-1) != -1;
  }
  }
}

qint64 Whole(const TClientDataSet& ds, const char* name) {
  const TField* f = ds.FindField(Latin(name));
  return f ? f->AsCurrency().ToInteger() : 0;
}

QString Text(const TClientDataSet& ds, const char* name) {
  const TField* f = ds.FindField(Latin(name));
  return f ? f->AsString() : QString();
}

// What a rule found: its message, and the field it is about when that is not
// the field the rule is attached to (the signatory's missing surname is
// found from the signatory's code).
struct TRuleFinding {
  QString message;
  const char* field = nullptr;
};

using TRule = std::function<std::optional<TRuleFinding>(TClientDataSet& ds, const TZurCheckedDataSets& all)>;

std::optional<TRuleFinding> RuleSignatory(TClientDataSet& ds, const TZurCheckedDataSets&) {
  const QString code = Text(ds, "SIRAPCODFISRAPFIRMATARIO");
  if (code.isEmpty()) return TRuleFinding{kMissing + QStringLiteral("Codice fiscale del firmatario")};
  // An entity's code is eleven digits, more than a 32-bit integer holds.
  const std::optional<double> number = ParseFloat(code);
  if (!number || *number == 0) {
    for (const TMandatory& m : kSignatoryPerson)
      if (Text(ds, m.field).isEmpty()) return TRuleFinding{kMissing + Latin(m.description), m.field};
    return std::nullopt;
  }
  if (Text(ds, "SIRAPDENFIRMATARIO").isEmpty())
    return TRuleFinding{kMissing + QStringLiteral("Denominazione del firmatario"), "SIRAPDENFIRMATARIO"};
  return std::nullopt;
}

std::optional<TRuleFinding> RuleIK5(TClientDataSet& ds, const TZurCheckedDataSets&) {
  if (Whole(ds, "FIKVALIRAP1") + Whole(ds, "FIKVALIRAP2") + Whole(ds, "FIKVALIRAP3") -
          Whole(ds, "FIKVALIRAP4") !=
      Whole(ds, "FIKVALIRAP5"))
    return TRuleFinding{
        QStringLiteral(" - Campo errato: IK5 Valore della produzione netta non corrisponde alla somma dei "
                       "campi (IK1 + IK2 + IK3 - IK4 col.4)")};
  return std::nullopt;
}

// The rows IQ27 and IQ37-IQ47 are not on this year's form and no import
// writes them: their rules compare with IK5 only when a row holds a figure
// (one carried over from a declaration of an earlier model), since an empty
// row can never be made to match.
std::optional<TRuleFinding> RuleIK27(TClientDataSet& ds, const TZurCheckedDataSets&) {
  const qint64 amount = Whole(ds, "FIKAMMONTARE27");
  if (amount != 0 && amount != Whole(ds, "FIKVALIRAP5"))
    return TRuleFinding{
        QStringLiteral(" - Campo errato: \"Ammontare del valore della produzione di rigo IQ5\" del rigo IQ27 "
                       "deve essere uguale al campo IQ5")};
  return std::nullopt;
}

// Suspends the display updates of a dataset and puts its cursor back, also
// when the walk is interrupted.
class TWalkGuard {
public:
  explicit TWalkGuard(TClientDataSet& ds) : m_ds(ds), m_mark(ds.GetBookmark()) { m_ds.DisableControls(); }
  ~TWalkGuard() {
    if (!m_mark.IsNull() && m_ds.BookmarkValid(m_mark)) {
      try {
        m_ds.GotoBookmark(m_mark);
      } catch (...) { // a destructor must not throw; the cursor then stays where the walk left it
      }
    }
    m_ds.EnableControls();
  }
  TWalkGuard(const TWalkGuard&) = delete;
  TWalkGuard& operator=(const TWalkGuard&) = delete;

private:
  TClientDataSet& m_ds;
  TBookmark m_mark;
};

std::optional<TRuleFinding> RuleBaseImp(TClientDataSet& ds, const TZurCheckedDataSets& all) {
  static const char* const kBases[] = {"FIKBASEIMP37", "FIKBASEIMP38", "FIKBASEIMP39", "FIKBASEIMP40",
                                       "FIKBASEIMP41", "FIKBASEIMP42", "FIKBASEIMP43", "FIKBASEIMP44",
                                       "FIKBASEIMP45", "FIKBASEIMP46", "FIKBASEIMP47"};
  if (ds.State() == TDataSetState::Edit || ds.State() == TDataSetState::Insert) ds.Post();
  qint64 sum = 0;
  bool any = false;
  {
    TWalkGuard guard(ds);
    for (ds.First(); !ds.Eof(); ds.Next())
      for (const char* name : kBases) {
        const qint64 base = Whole(ds, name);
        any = any || base != 0;
        sum += base;
      }
  }
  if (!any) return std::nullopt;
  const qint64 ik5 = all[1] && all[1]->Active() ? Whole(*all[1], "FIKVALIRAP5") : 0;
  if (sum != ik5)
    return TRuleFinding{QStringLiteral(
        " - Campo errato: La somma delle basi imponibili non è uguale al valore della produzione netta IQ5")};
  return std::nullopt;
}

// The form, and the telematic file that follows it, have room for nine
// regional rows: a tenth would be left out of a file that looks complete.
constexpr int kMaxRegionalRows = 9;

std::optional<TRuleFinding> RuleRegionalRows(TClientDataSet& ds, const TZurCheckedDataSets&) {
  if (ds.State() == TDataSetState::Edit || ds.State() == TDataSetState::Insert) ds.Post();
  const int rows = ds.RecordCount();
  if (rows <= kMaxRegionalRows) return std::nullopt;
  return TRuleFinding{
      QStringLiteral(" - Campo errato: Quadro IR, le righe di ripartizione regionale sono %1, "
                     "il modello ne prevede al massimo %2")
          .arg(rows)
          .arg(kMaxRegionalRows)};
}

struct TCrossRule {
  const char* field;
  TRule rule;
};

const std::vector<TCrossRule>& CrossRules() {
  static const std::vector<TCrossRule> rules = {
      {"SIRAPCODFISRAPFIRMATARIO", RuleSignatory},
      {"FIKVALIRAP5", RuleIK5},
      {"FIKAMMONTARE27", RuleIK27},
      {"FIKBASEIMP37", RuleBaseImp},
      {"SIRCODREGIONE", RuleRegionalRows},
  };
  return rules;
}

const TMandatory* FindMandatory(const QString& name) {
  for (const TMandatory& m : kMandatory)
    if (name.compare(QLatin1String(m.field), Qt::CaseInsensitive) == 0) return &m;
  return nullptr;
}

const TCrossRule* FindRule(const QString& name) {
  for (const TCrossRule& r : CrossRules())
    if (name.compare(QLatin1String(r.field), Qt::CaseInsensitive) == 0) return &r;
  return nullptr;
}

} // namespace

const QStringList& MandatoryFieldList() {
  static const QStringList list = [] {
    QStringList l;
    for (const TMandatory& m : kMandatory)
      l << Latin(m.field) + QLatin1Char('=') + Latin(m.description);
    return l;
  }();
  return list;
}

bool CheckDeclarationData(QStringList& messages, const TZurCheckedDataSets& dataSets) {
  std::vector<TZurFinding> findings;
  const bool passed = CheckDeclarationFindings(findings, dataSets);
  messages << FindingMessages(findings);
  return passed;
}

TZurFinding FindingOf(const QString& dataSet, const QString& field, const QString& message) {
  TZurFinding finding{dataSet, field.toUpper(), {}, {}, message};
  if (const auto rules = CurrentBoxRules())
    if (const TZurBox* box = rules->Find(field)) {
      finding.row = box->row;
      finding.caption = box->caption;
    }
  return finding;
}

namespace {

const QString kWrong = QStringLiteral(" - Campo errato: ");

QString Amount(Currency value) {
  return value.ToString();
}

// The form's own rules of the box on the dataset's current record.
void CheckBox(std::vector<TZurFinding>& findings, const QString& dataSet, const TClientDataSet& ds,
              const TField& field, const TZurBox& box, bool hasCrossRule) {
  if (const QString error = BoxFormatError(box.format, field); !error.isEmpty())
    findings.push_back(FindingOf(dataSet, field.FieldName(),
                                 kWrong + zur::FieldLabel(field.FieldName()) + QStringLiteral(": ") + error));
  // A box with a rule of its own (IK5) keeps that rule's message alone.
  if (!box.Computed() || hasCrossRule) return;
  const Currency expected = ComputeBox(box, ds);
  const Currency stored = field.IsNull() ? Currency() : field.AsCurrency();
  if (stored != expected)
    findings.push_back(FindingOf(dataSet, field.FieldName(),
                                 kWrong + box.Place() + QStringLiteral(" (") + Amount(stored) +
                                     QStringLiteral(") non è uguale ") + RelationText(box) +
                                     QStringLiteral(" (") + Amount(expected) + QLatin1Char(')')));
}

// The tax period of the cover page: "dal" not after "al".
void CheckPeriod(std::vector<TZurFinding>& findings, const QString& dataSet, const TClientDataSet& ds) {
  const TField* from = ds.FindField(QStringLiteral("DIRAPPERIODOIMPOSTADAL"));
  const TField* to = ds.FindField(QStringLiteral("DIRAPPERIODOIMPOSTAAL"));
  if (!from || !to || !BoxFilled(*from) || !BoxFilled(*to) || from->AsDate() <= to->AsDate()) return;
  const QString format = QStringLiteral("dd/MM/yyyy");
  findings.push_back(FindingOf(dataSet, from->FieldName(),
                               kWrong + zur::FieldLabel(from->FieldName()) + QStringLiteral(" (") +
                                   from->AsDate().toString(format) + QStringLiteral(") è successivo a ") +
                                   zur::FieldLabel(to->FieldName()) + QStringLiteral(" (") +
                                   to->AsDate().toString(format) + QLatin1Char(')')));
}

const char* const kDataSetNames[] = {"cdsFrontespizio", "cdsQuadroIK", "cdsQuadroIR", "cdsQuadroIRVar",
                                     "cdsQuadroIS"};

} // namespace

bool CheckDeclarationFindings(std::vector<TZurFinding>& findings, const TZurCheckedDataSets& dataSets) {
  const size_t before = findings.size();
  const auto rules = CurrentBoxRules();
  for (size_t i = 0; i < dataSets.size(); ++i) {
    TClientDataSet* ds = dataSets[i];
    if (!ds) continue;
    const QString dataSet = QLatin1String(kDataSetNames[i]);
    // The walk of a rule may post the dataset and so change its fields'
    // values, never its structure: the field list stays valid.
    for (TField* field : ds->Fields()) {
      const TCrossRule* r = nullptr;
      if (const TMandatory* m = FindMandatory(field->FieldName())) {
        if (!Present(*field))
          findings.push_back(FindingOf(dataSet, field->FieldName(), kMissing + Latin(m->description)));
      } else if ((r = FindRule(field->FieldName()))) {
        if (std::optional<TRuleFinding> found = r->rule(*ds, dataSets))
          findings.push_back(
              FindingOf(dataSet, found->field ? Latin(found->field) : field->FieldName(), found->message));
      }
      if (!rules) continue;
      const TZurBox* box = rules->Find(field->FieldName());
      if (box && box->dataSet.compare(dataSet, Qt::CaseInsensitive) == 0)
        CheckBox(findings, dataSet, *ds, *field, *box, r != nullptr);
    }
    if (i == 0) CheckPeriod(findings, dataSet, *ds);
  }
  return findings.size() == before;
}

bool CheckSingleEmail(QStringList& messages, const QString& email) {
  if (email.count(QLatin1Char('@')) > 1) {
    messages << QStringLiteral(" - Dato Errato : Presenza di più di una mail nei Dati del contribuente");
    return false;
  }
  return true;
}
