/*
 * Reads the five XML page descriptions of the form and builds, for each, a page of sections, rows
 * and fields. TPageReader walks one file with a stack of open element names, checking each
 * element's depth and attributes and noting which fields gave their own print format. Resolve then
 * checks the page against the catalogue structure of its dataset, fills widths and formats left
 * out from the field's type, and turns each formula into terms naming other fields of the page.
 * Every problem throws EZurError with the file and line, and Load stops at the first file that
 * fails.
 */
#include "forms/ZurFormDescription.h"

#include "declaration/ZurCatalogue.h"
#include "platform/ZurError.h"
#include "platform/zurUGlobal.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>
#include <map>

namespace zurform {
namespace {

struct TKindName {
  const char* text;
  TControlKind kind;
};
// The Tipo text must match exactly, case included; "Data" and "Casella" also appear among the
// print formats, where they mean a print format instead.
constexpr TKindName kKinds[] = {
    {"Testo", TControlKind::Edit},   {"Data", TControlKind::Date},     {"Casella", TControlKind::Check},
    {"Elenco", TControlKind::Combo}, {"Codice", TControlKind::Lookup}, {"Etichetta", TControlKind::Label},
    {"Sesso", TControlKind::Sex},
};

struct TFormatName {
  const char* text;
  TPrintFormat format;
};
// Formato is matched the same way; when it is absent, Resolve gives the field the format of its
// type.
constexpr TFormatName kFormats[] = {
    {"Importo", TPrintFormat::Amount},   {"Intero", TPrintFormat::Integer}, {"Anno", TPrintFormat::Year},
    {"Data", TPrintFormat::Date},        {"Testo", TPrintFormat::Text},     {"Casella", TPrintFormat::Flag},
    {"Decimale", TPrintFormat::Decimal},
};

struct TCheckName {
  const char* text;
  TZurBoxFormat format;
};
// Controllo names the format check of the box; without it the field keeps the check TFormField
// starts with.
constexpr TCheckName kChecks[] = {
    {"CodiceFiscale", TZurBoxFormat::FiscalCode},
    {"CAP", TZurBoxFormat::Cap},
    {"Provincia", TZurBoxFormat::Province},
    {"Mese", TZurBoxFormat::Month},
    {"Anno", TZurBoxFormat::Year},
    {"Telefono", TZurBoxFormat::Phone},
    {"Email", TZurBoxFormat::Email},
    {"DataPassata", TZurBoxFormat::PastDate},
};

// The attributes each element may carry; anything else is a typing error in
// the form's XML files and is refused rather than silently ignored.
const std::map<QString, QSet<QString>>& Allowed() {
  // Built once on first use; its keys are also the only element names CheckAttributes accepts.
  static const std::map<QString, QSet<QString>> allowed = {
      {QStringLiteral("Pagina"), {"Nome", "Dataset", "Classe", "Istanza", "Titolo", "Ripetuta"}},
      {QStringLiteral("Sezione"), {"Codice", "Titolo"}},
      {QStringLiteral("Rigo"), {"Codice", "Descrizione"}},
      {QStringLiteral("Campo"),
       {"Nome", "Tipo", "Colonna", "Didascalia", "Tag", "Valori", "SolaLettura", "Disabilitato", "SaltaTab",
        "Nascosto", "Larghezza", "Suggerimento", "Formato", "Controllo", "Formula"}},
      {QStringLiteral("FuoriModulo"), {"Nome", "Motivo"}},
  };
  return allowed;
}

class TPageReader {
public:
  TPageReader(const QByteArray& xml, const QString& file) : m_xml(xml), m_file(file) {}

  // Depth is the number of open ancestors when an element starts: Pagina must be at 0 and only
  // once, Sezione and FuoriModulo at 1, Rigo at 2, Campo at 3.
  TFormPage Read() {
    TFormPage page;
    page.file = m_file;
    bool seenPage = false;
    while (!m_xml.atEnd()) {
      m_xml.readNext();
      if (m_xml.isStartElement()) {
        const QString name = m_xml.name().toString();
        CheckAttributes(name);
        if (name == QLatin1String("Pagina")) {
          if (seenPage || Depth() != 0) Fail(QStringLiteral("elemento Pagina fuori posto"));
          seenPage = true;
          ReadPageAttributes(page);
        } else if (name == QLatin1String("Sezione")) {
          Expect(1, name);
          page.sections.push_back({Attr("Codice"), Attr("Titolo"), {}, Line()});
        } else if (name == QLatin1String("Rigo")) {
          Expect(2, name);
          page.sections.back().rows.push_back({Attr("Codice"), Attr("Descrizione"), {}, Line()});
        } else if (name == QLatin1String("Campo")) {
          Expect(3, name);
          page.sections.back().rows.back().fields.push_back(ReadField());
        } else if (name == QLatin1String("FuoriModulo")) {
          Expect(1, name);
          page.offForm.push_back({Required("Nome"), Attr("Motivo")});
        }
        // Pushed only after the checks, so Depth() during them counts the ancestors alone.
        m_stack.push_back(name);
      } else if (m_xml.isEndElement()) {
        m_stack.pop_back();
      } else if (m_xml.isCharacters() && !m_xml.isWhitespace()) {
        // Whitespace between elements is indentation and passes; any other text fails, quoted
        // trimmed and cut to 40 characters.
        Fail(QStringLiteral("testo inatteso \"%1\"").arg(m_xml.text().toString().trimmed().left(40)));
      } else if (m_xml.isDTD()) {
        Fail(QStringLiteral("DTD non ammessa"));
      }
    }
    // The reader reports atEnd also after an error, so malformed XML leaves the loop and is
    // reported here.
    if (m_xml.hasError()) Fail(QStringLiteral("XML non valido: ") + m_xml.errorString());
    if (!seenPage) Fail(QStringLiteral("manca l'elemento Pagina"));
    return page;
  }

private:
  int Depth() const { return int(m_stack.size()); }
  int Line() const { return int(m_xml.lineNumber()); }

  // Marked noreturn so Flag can end on a call to Fail; the message gives the file name without its
  // directory and the reader's current line.
  [[noreturn]] void Fail(const QString& what) const {
    throw EZurError(QStringLiteral("Descrizione del modello non valida (%1, riga %2): %3")
                        .arg(QFileInfo(m_file).fileName())
                        .arg(m_xml.lineNumber())
                        .arg(what),
                    EZurError::Kind::File, m_file);
  }

  void Expect(int depth, const QString& name) const {
    if (Depth() != depth) Fail(QStringLiteral("elemento %1 fuori posto").arg(name));
  }

  void CheckAttributes(const QString& element) const {
    const auto it = Allowed().find(element);
    if (it == Allowed().end()) Fail(QStringLiteral("elemento sconosciuto %1").arg(element));
    for (const auto& a : m_xml.attributes())
      if (!it->second.contains(a.name().toString()))
        Fail(QStringLiteral("attributo sconosciuto %1 in %2").arg(a.name().toString(), element));
  }

  // An absent attribute and an empty one both give an empty string here, so only Valori tells them
  // apart.
  QString Attr(const char* name) const { return m_xml.attributes().value(QLatin1String(name)).toString(); }

  QString Required(const char* name) const {
    const QString v = Attr(name).trimmed();
    if (v.isEmpty()) Fail(QStringLiteral("manca l'attributo %1").arg(QLatin1String(name)));
    return v;
  }

  // Absent or blank gives 0; text is trimmed first, so " 3 " gives 3, while "abc" or a value
  // outside min..max, such as Ripetuta="21", fails.
  int Number(const char* name, int min, int max) const {
    const QString text = Attr(name).trimmed();
    if (text.isEmpty()) return 0;
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < min || v > max)
      Fail(QStringLiteral("%1=\"%2\" non è un numero tra %3 e %4")
               .arg(QLatin1String(name), text)
               .arg(min)
               .arg(max));
    return v;
  }

  // Only blank, "0" and "1" are accepted; "true" or "si" fails.
  bool Flag(const char* name) const {
    const QString text = Attr(name).trimmed();
    if (text.isEmpty() || text == QLatin1String("0")) return false;
    if (text == QLatin1String("1")) return true;
    Fail(QStringLiteral("%1=\"%2\": ammessi 0 e 1").arg(QLatin1String(name), text));
  }

  void ReadPageAttributes(TFormPage& page) const {
    page.name = Required("Nome");
    page.dataSet = Required("Dataset");
    page.frameClass = Attr("Classe");
    page.instance = Attr("Istanza");
    page.title = Attr("Titolo");
    page.repeat = Number("Ripetuta", 0, 20);
  }

  TFormField ReadField() const {
    TFormField f;
    f.line = Line();
    // Upper-cased so the lookup in Resolve's upper-cased structure and its duplicate check ignore
    // case.
    f.name = Required("Nome").toUpper();
    const QString kind = Attr("Tipo").trimmed();
    if (!kind.isEmpty()) {
      bool found = false;
      // The loop does not stop at a match, but the texts are distinct, so at most one matches.
      for (const auto& k : kKinds)
        if (kind == QLatin1String(k.text)) {
          f.kind = k.kind;
          found = true;
        }
      if (!found) Fail(QStringLiteral("tipo di controllo sconosciuto \"%1\" per %2").arg(kind, f.name));
    }
    f.column = Number("Colonna", 0, 99);
    f.caption = Attr("Didascalia");
    // 0 means no code table; a Codice field must name one between 1 and the size of the table
    // index.
    f.tag = Number("Tag", 0, int(zur::CodeTableIndex().size()));
    if (f.kind == TControlKind::Lookup && f.tag == 0)
      Fail(QStringLiteral("il campo %1 di tipo Codice non ha Tag").arg(f.name));
    // Valori="" gives a list holding one empty value, which satisfies an Elenco; an absent Valori
    // leaves the list empty and an Elenco then fails.
    if (m_xml.attributes().hasAttribute(QLatin1String("Valori"))) f.values = Attr("Valori").split(u'|');
    if (f.kind == TControlKind::Combo && f.values.isEmpty())
      Fail(QStringLiteral("il campo %1 di tipo Elenco non ha Valori").arg(f.name));
    f.readOnly = Flag("SolaLettura");
    f.disabled = Flag("Disabilitato");
    f.skipTab = Flag("SaltaTab");
    f.hidden = Flag("Nascosto");
    f.width = Number("Larghezza", 0, 120);
    f.hint = Attr("Suggerimento");
    const QString format = Attr("Formato").trimmed();
    if (!format.isEmpty()) {
      bool found = false;
      for (const auto& k : kFormats)
        if (format == QLatin1String(k.text)) {
          f.format = k.format;
          found = true;
        }
      if (!found) Fail(QStringLiteral("formato di stampa sconosciuto \"%1\" per %2").arg(format, f.name));
      // Recorded so Resolve keeps this format instead of the one of the field's type.
      explicitFormat.insert(f.name);
    }
    const QString check = Attr("Controllo").trimmed();
    if (!check.isEmpty()) {
      bool found = false;
      for (const auto& k : kChecks)
        if (check == QLatin1String(k.text)) {
          f.check = k.format;
          found = true;
        }
      if (!found) Fail(QStringLiteral("controllo sconosciuto \"%1\" per %2").arg(check, f.name));
    }
    // Kept as text here; a formula may name rows that come later in the file, so its terms are
    // resolved once the whole page is read.
    f.formula = Attr("Formula").trimmed();
    return f;
  }

public:
  // The fields whose printed format the page file gives; the others get
  // the format of their type.
  mutable QSet<QString> explicitFormat;

private:
  QXmlStreamReader m_xml;
  QString m_file;
  std::vector<QString> m_stack;
};

// The control kind wins over the stored type: a Casella on an integer field prints as a flag, not
// an integer.
TPrintFormat FormatByType(const TFormField& f, TFieldType type) {
  if (f.kind == TControlKind::Check) return TPrintFormat::Flag;
  if (f.kind == TControlKind::Date) return TPrintFormat::Date;
  switch (type) {
  case TFieldType::Amount:
  case TFieldType::Float:
    return TPrintFormat::Amount;
  case TFieldType::Integer:
    return TPrintFormat::Integer;
  case TFieldType::Date:
    return TPrintFormat::Date;
  default:
    return TPrintFormat::Text;
  }
}

// For text fields the declared size capped at 24: size 16 gives 16, size 60 gives 24, and a size
// of 0 gives 24.
int WidthByType(const TFormField& f, const TDataPacketField& d) {
  switch (f.kind) {
  case TControlKind::Check:
  case TControlKind::Sex:
    return 1;
  case TControlKind::Date:
    return 10;
  default:
    break;
  }
  switch (d.type) {
  case TFieldType::Amount:
  case TFieldType::Float:
    return 14;
  case TFieldType::Integer:
    return 6;
  case TFieldType::Date:
    return 10;
  default:
    return std::min(d.size > 0 ? d.size : 24, 24);
  }
}

// The terms of a formula such as "IK11.4-IK19.4-IK20.6": each a row code of
// the same page, with the column after a dot when the row has several boxes.
template <typename Fail>
std::vector<TZurTerm> ResolveFormula(const TFormPage& page, const TFormField& box, const Fail& fail) {
  // One term: an optional sign, a row code of letters then digits, and an optional column after a
  // dot, with spaces around allowed.
  static const QRegularExpression term(
      QStringLiteral("\\s*([+-]?)\\s*([A-Za-z]+[0-9]+)(?:\\.([0-9]+))?\\s*"));
  std::vector<TZurTerm> terms;
  qsizetype at = 0;
  const QString& text = box.formula;
  while (at < text.size()) {
    const QRegularExpressionMatch m =
        term.match(text, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
    // Anchored at the offset, so each term starts where the last ended; only the first term may
    // lack a sign, so "IK1 IK2" fails at the second term.
    if (!m.hasMatch() || m.capturedLength() == 0 || (m.captured(1).isEmpty() && !terms.empty()))
      fail(box.line, QStringLiteral("formula \"%1\" di %2 non valida").arg(text, box.name));
    TZurTerm t;
    t.sign = m.captured(1) == QLatin1String("-") ? -1 : 1;
    t.row = m.captured(2).toUpper();
    t.column = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    // Without a column, a term matches the row's field of column 0 or the only field of a
    // one-field row; when several fields match, the last one wins.
    for (const auto& section : page.sections)
      for (const auto& row : section.rows)
        if (row.code.compare(t.row, Qt::CaseInsensitive) == 0)
          for (const auto& f : row.fields)
            if (f.column == t.column || (t.column == 0 && row.fields.size() == 1)) t.field = f.name;
    // A term must reach a field, and not the box's own, so a formula never refers to itself
    // directly.
    if (t.field.isEmpty() || t.field == box.name)
      fail(box.line,
           QStringLiteral("la formula di %1 nomina %2, che non è un altro campo della pagina")
               .arg(box.name, m.captured(2) + (m.captured(3).isEmpty() ? QString() : "." + m.captured(3))));
    terms.push_back(t);
    // Example "IK11.4-IK19.4": the first match gives +IK11 column 4 and ends at 6, the second
    // gives -IK19 column 4.
    at = m.capturedEnd();
  }
  return terms;
}

// Ties the page to the catalogue: every field exists in the page's dataset
// and appears once, on the form or in the list of fields it does not show.
void Resolve(TFormPage& page, const QSet<QString>& explicitFormat) {
  const TZurDataSetDecl* decl = TZurCatalogue::Find(page.dataSet);
  auto fail = [&](int line, const QString& what) {
    throw EZurError(QStringLiteral("Descrizione del modello non valida (%1, riga %2): %3")
                        .arg(QFileInfo(page.file).fileName())
                        .arg(line)
                        .arg(what),
                    EZurError::Kind::File, page.file);
  };
  if (!decl) fail(1, QStringLiteral("dataset sconosciuto %1").arg(page.dataSet));
  std::map<QString, TDataPacketField> structure;
  for (const auto& d : TZurCatalogue::Structure(*decl))
    structure[d.name.toUpper()] = d;
  QSet<QString> seen;
  for (auto& section : page.sections)
    for (auto& row : section.rows)
      for (auto& f : row.fields) {
        const auto it = structure.find(f.name);
        if (it == structure.end())
          fail(f.line, QStringLiteral("il dataset %1 non ha il campo %2").arg(page.dataSet, f.name));
        if (seen.contains(f.name)) fail(f.line, QStringLiteral("campo %1 ripetuto").arg(f.name));
        seen.insert(f.name);
        // A width of 0 means Larghezza was absent or 0, and either way the type's width is used.
        if (f.width == 0) f.width = WidthByType(f, it->second);
        if (!explicitFormat.contains(f.name)) f.format = FormatByType(f, it->second.type);
      }
  // Formulas are resolved only after every field has passed the catalogue checks above.
  for (auto& section : page.sections)
    for (auto& row : section.rows)
      for (auto& f : row.fields)
        if (!f.formula.isEmpty()) f.terms = ResolveFormula(page, f, fail);
  // Off-form fields share the set of seen names, so a field both shown and listed off the form
  // fails as repeated.
  for (const auto& off : page.offForm) {
    if (!structure.count(off.name.toUpper()))
      fail(1, QStringLiteral("il dataset %1 non ha il campo %2").arg(page.dataSet, off.name));
    if (seen.contains(off.name.toUpper())) fail(1, QStringLiteral("campo %1 ripetuto").arg(off.name));
    seen.insert(off.name.toUpper());
  }
}

} // namespace

QString TFormField::TableName() const {
  return zur::CodeTableName(tag);
}

// The pointers point into this page's own vectors and stay valid only while those vectors are left
// unchanged.
std::vector<const TFormField*> TFormPage::Fields() const {
  std::vector<const TFormField*> out;
  for (const auto& s : sections)
    for (const auto& r : s.rows)
      for (const auto& f : r.fields)
        out.push_back(&f);
  return out;
}

// Case-insensitive, and the first field in section, row and field order wins.
const TFormField* TFormPage::Field(const QString& name) const {
  for (const TFormField* f : Fields())
    if (f->name.compare(name, Qt::CaseInsensitive) == 0) return f;
  return nullptr;
}

const QStringList& TZurFormDescription::PageFiles() {
  static const QStringList files = {QStringLiteral("Frontespizio.xml"), QStringLiteral("QuadroIK.xml"),
                                    QStringLiteral("QuadroIR.xml"), QStringLiteral("QuadroIRVar.xml"),
                                    QStringLiteral("QuadroIS.xml")};
  return files;
}

QString TZurFormDescription::DefaultDir() {
  return zur::RootDir() + QStringLiteral("USR/FR2024/Res/Modello/");
}

// The formats recorded while reading must reach Resolve from the same reader, or every field would
// get the format of its type.
TFormPage TZurFormDescription::ParsePage(const QByteArray& xml, const QString& file) {
  TPageReader reader(xml, file);
  TFormPage page = reader.Read();
  Resolve(page, reader.explicitFormat);
  return page;
}

TZurFormDescription TZurFormDescription::Load(const QString& dir) {
  TZurFormDescription d;
  QString base = dir;
  // The directory is accepted with or without its final slash.
  if (!base.endsWith(u'/')) base += u'/';
  for (const QString& name : PageFiles()) {
    const QString path = base + name;
    QFile f(path);
    // A missing or unreadable file ends the load with an error; no partial description is
    // returned.
    if (!f.open(QIODevice::ReadOnly))
      throw EZurError(QStringLiteral("Descrizione del modello mancante o illeggibile: %1").arg(path),
                      EZurError::Kind::File, path);
    d.m_pages.push_back(ParsePage(f.readAll(), path));
  }
  return d;
}

// Matches the page name or the dataset name, ignoring case; the first page in the order of
// PageFiles wins.
const TFormPage* TZurFormDescription::Page(const QString& nameOrDataSet) const {
  for (const auto& p : m_pages)
    if (p.name.compare(nameOrDataSet, Qt::CaseInsensitive) == 0 ||
        p.dataSet.compare(nameOrDataSet, Qt::CaseInsensitive) == 0)
      return &p;
  return nullptr;
}

} // namespace zurform
