// A declaration with every field of the form filled, printed through the
// four print drivers onto the installed model and read back with pdftotext:
// every value stands inside its own box, whole, written as a clerk would
// write it, and no value stands outside a box.
#include "declaration/ZurCatalogue.h"
#include "declaration/zurMDati.h"
#include "forms/ZurCoordGenerator.h"
#include "platform/zurUGlobal.h"
#include "print/PrintTestSupport.h"
#include "print/zurStandInModel.h"
#include "support/DeclarationFixture.h"
#include "support/ScriptedPlatform.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

using namespace zurform;
using namespace printtest;
using zurtest::Fld;

namespace {

// Both the coordinate files and the form description are read from this source-tree folder. SetUp
// copies the coordinate files from it into the temporary root, and the prints run against that
// copy.
const QString kRes = QStringLiteral(ZUR_SOURCE_DIR "/resources/USR/FR2024/Res/");

QString Q(const char* s) {
  return QString::fromUtf8(s);
}

// Inserts a dot every three digits from the right, moving i down from size-3 while it stays above
// 0. For example, 1234567 becomes 1234.567 and then 1.234.567, while 919 gets no dot because i
// starts at 0.
QString Grouped(qint64 units) {
  QString digits = QString::number(units);
  for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
    digits.insert(i, u'.');
  return digits;
}

// The value text must lose its spaces because ReadBox joins the words of a box with no separator,
// so no space can appear in what is read back.
QString NoSpaces(QString s) {
  return s.remove(u' ');
}

// What a clerk would write in the box of a field holding this value.
QString Written(const TFormField& f, TFieldType type, const TField& field) {
  // An empty stored value expects an empty box whatever the format. Amounts compare as grouped
  // whole units, dates as eight digits with no separators, and flags as X only for the value 1.
  // Everything else compares as the raw text without spaces.
  const QString raw = field.AsString();
  if (raw.isEmpty()) return {};
  switch (f.format) {
  case TPrintFormat::Amount:
    return Grouped(field.AsCurrency().ToInteger());
  case TPrintFormat::Date:
    // A field not typed as a date holds a count of days from 30 December 1899, so 45292 becomes
    // 01012024, as the checks at the end of the test expect.
    return (type == TFieldType::Date ? field.AsDate() : QDate(1899, 12, 30).addDays(field.AsInteger()))
        .toString(Q("ddMMyyyy"));
  case TPrintFormat::Flag:
    return raw == Q("1") ? Q("X") : QString();
  default:
    return NoSpaces(raw);
  }
}

// What a clerk would write in the box of an edit of a coordinate file: by
// the form's field, or for the sex boxes and the pages' heads by the edit.
QString Expected(const TFormPage* page, const TXMLEditType& edit, const TField& field) {
  // When there is no form field, and for the sex boxes, the box is judged by the edit alone: a CB
  // edit as a flag and any other edit as plain text.
  const TFormField* f = page ? page->Field(edit.Name()) : nullptr;
  if (!f || edit.Name().startsWith(Q("LIRAPSESSO"))) {
    TFormField box;
    box.format = edit.Type() == Q("CB") ? TPrintFormat::Flag : TPrintFormat::Text;
    return Written(box, TFieldType::String, field);
  }
  // The catalogue's stored type decides whether a date box is read as a date or as a day count.
  // Names are matched without case, and the type stays String when nothing matches.
  TFieldType type = TFieldType::String;
  for (const auto& d : TZurCatalogue::Structure(*TZurCatalogue::Find(page->dataSet)))
    if (d.name.compare(f->name, Qt::CaseInsensitive) == 0) type = d.type;
  return Written(*f, type, field);
}

// The value words inside the box of a rectangle at repetition index i, read
// left to right; each is marked used, and one that spills out of the box
// fails. A box of no width (a row code) takes the word starting at its place.
QString ReadBox(const std::vector<TWord>& values, std::vector<bool>& used, const TXMLPrintRectType& rect,
                int i, const QString& name) {
  // A rectangle with no place returns a marker text instead of failing, so it shows up as a
  // mismatch in the caller's comparison.
  const auto place = PlacePrintRect(rect, i);
  if (!place) return Q("<nessun posto>");
  const double left = place->x + rect.Element().attribute(Q("BoxDx")).toDouble();
  // The box spans BoxWidth points from the place shifted by BoxDx. A negative width is clamped to
  // 0, which makes the box a zero-width row-code box.
  const double right = left + std::max(rect.Element().attribute(Q("BoxWidth")).toDouble(), 0.0);
  const double top = place->y - standin::kBoxAbove, bottom = place->y + standin::kBoxBelow;
  std::vector<const TWord*> inside;
  for (size_t w = 0; w < values.size(); ++w) {
    const TWord& word = values[w];
    // In a box with width, a word belongs by its centre. In a zero-width box it belongs by its
    // left edge lying within 0.5 of the place.
    const bool here = word.CenterY() > top && word.CenterY() < bottom &&
                      (right > left ? word.CenterX() > left && word.CenterX() < right
                                    : std::abs(word.xMin - place->x) < 0.5);
    if (!here) continue;
    // Marking words as used lets the caller report words that no box claimed, and catches two
    // boxes claiming the same word.
    EXPECT_FALSE(used[w]) << qPrintable(word.text) << " in two boxes";
    used[w] = true;
    inside.push_back(&word);
    if (right > left) {
      // The 0.2 tolerance lets a glyph edge touch the box border without counting as a spill.
      EXPECT_TRUE(word.xMin > left - 0.2 && word.xMax < right + 0.2)
          << name.toStdString() << ": " << word.text.toStdString() << " spills out of its box";
    }
  }
  // The words are joined in left-to-right order of their left edges, with nothing between them.
  std::sort(inside.begin(), inside.end(), [](const TWord* a, const TWord* b) { return a->xMin < b->xMin; });
  QString got;
  for (const TWord* w : inside)
    got += w->text;
  return got;
}

class FilledDeclarationPrint : public ::testing::Test {
protected:
  void SetUp() override {
    m_previousRoot = zur::RootDir();
    // The root directory is switched to the temporary one before the coordinate files are copied
    // there. TearDown restores the previous root.
    zur::SetRootDir(m_root.path());
    QDir().mkpath(CoordDir());
    for (const QString& name : QDir(kRes + Q("CoordStp")).entryList(QDir::Files))
      ASSERT_TRUE(QFile::copy(kRes + Q("CoordStp/") + name, CoordDir() + name));
    zurtest::OpenCatalogueDeclaration(m_dati, 7, 1000001, "97123450583");
  }
  void TearDown() override { zur::SetRootDir(m_previousRoot); }

  QString CoordDir() const { return m_root.path() + Q("/USR/FR2024/Res/CoordStp/"); }
  QString Out(const QString& name) const { return m_root.filePath(name); }

  // A realistic value for a field of the form, by its kind, format and width.
  QString ValueFor(const TFormField& f, TFieldType type, int row) {
    switch (f.format) {
    case TPrintFormat::Amount:
      ++m_amounts;
      return QString::number(1000 + 7919 * m_amounts + row) + (type == TFieldType::Integer ? Q("") : Q(",5"));
    case TPrintFormat::Date:
      if (type == TFieldType::Date || type == TFieldType::String) return Q("15/03/2024");
      return f.name.contains(Q("FINE")) ? Q("45657") : Q("45292"); // 31/12/2024, 01/01/2024
    case TPrintFormat::Flag:
      return Q("1");
    case TPrintFormat::Year:
      return Q("2023");
    case TPrintFormat::Integer:
      // The value is cut to the field width, so a width of 3 gives 123.
      return Q("12345").left(std::min(f.width, 5));
    case TPrintFormat::Decimal:
      return Q("3,9");
    case TPrintFormat::Text:
      break;
    }
    // A field with a list of allowed values takes the last entry of that list.
    if (!f.values.isEmpty()) return f.values.last();
    const std::pair<const char*, const char*> named[] = {{"ATECO", "85.31.10"},
                                                         {"PARTITAIVA", "01234567897"},
                                                         {"EMAIL", "segreteria@icgalilei.it"},
                                                         {"TELEFONO", "050987654"},
                                                         {"FAX", "050987655"},
                                                         {"TELCELL", "3471234567"},
                                                         {"CAP", "56127"},
                                                         {"PROVINCIA", "PI"},
                                                         {"CODCOMUNE", "G702"},
                                                         {"DENOM", "ISTITUTO COMPRENSIVO G. GALILEI"}};
    // A known name part gives its value only when that value fits the field width; otherwise the
    // width-based fallbacks below apply.
    for (const auto& [part, value] : named)
      if (f.name.contains(QLatin1String(part)) && QString::fromUtf8(value).size() <= f.width) return Q(value);
    if (f.width == 16) return Q("RSSMRA80A01G702C");
    if (f.width == 11) return Q("80011990639");
    // A width of 1 gives 9 and a width of 2 gives 09.
    if (f.width <= 2) return Q("09").right(f.width);
    // The text is cut to the width and then trimmed, so a cut ending in a space loses it; for
    // example, width 4 gives VIA.
    return Q("VIA SAN FREDIANO 12 PISA CENTRO STORICO").left(f.width).trimmed();
  }

  void Fill(TClientDataSet& ds, const TFormPage& page, int row = 0) {
    // Keys are upper-cased, so the lookup below finds a field only under an upper-case form name.
    // std::map::at throws for a form field that is missing from the catalogue structure.
    std::map<QString, TFieldType> types;
    for (const auto& d : TZurCatalogue::Structure(*TZurCatalogue::Find(page.dataSet)))
      types[d.name.toUpper()] = d.type;
    for (const TFormField* f : page.Fields()) {
      // Hidden fields and labels get no value, and SIRAPCODFIS keeps whatever the fixture opened
      // the declaration with.
      if (f->hidden || f->kind == TControlKind::Label || f->name == Q("SIRAPCODFIS")) continue;
      // The sex field always gets F, which is why only the M box is expected to be empty at the
      // end.
      const QString value = f->kind == TControlKind::Sex ? Q("F") : ValueFor(*f, types.at(f->name), row);
      ds.FieldByName(f->name).SetAsString(value);
    }
  }

  QTemporaryDir m_root;
  QString m_previousRoot;
  TScriptedPlatform m_platform;
  TdmZurDati m_dati;
  // The counter is shared by every Fill call in a test, so amounts keep growing from page to page
  // and from row to row.
  int m_amounts = 0;
};

TEST_F(FilledDeclarationPrint, EveryValueStandsWholeInsideItsBoxAsAClerkWritesIt) {
  const TZurFormDescription form = TZurFormDescription::Load(kRes + Q("Modello"));
  for (const char* page : {"Frontespizio", "QuadroIK", "QuadroIR", "QuadroIS"}) {
    const TFormPage& formPage = *form.Page(QLatin1String(page));
    TClientDataSet& ds = *m_dati.DataSetByName(formPage.dataSet);
    // The single-record pages reuse the record the fixture already made, or append one if there is
    // none.
    if (ds.IsEmpty())
      ds.Append();
    else
      ds.Edit();
    Fill(ds, formPage);
    ds.Post();
  }
  const int regionalRows = 9;
  // The regional repeated rows get row indexes 0 to 8, which ValueFor adds into their amounts.
  for (int r = 0; r < regionalRows; ++r) {
    m_dati.cdsQuadroIRVar.Append();
    Fill(m_dati.cdsQuadroIRVar, *form.Page(Q("QuadroIRVar")), r);
    m_dati.cdsQuadroIRVar.Post();
  }

  // Each coordinate file is paired with the member function that prints it, and that function is
  // called through a pointer-to-member.
  const struct {
    const char* coord;
    const char* out;
    void (TdmZurDati::*print)(const QString&);
  } groups[] = {{"Frontespizio.xml", "fr.pdf", &TdmZurDati::PrintFrontespizio},
                {"QuadroIK.xml", "ik.pdf", &TdmZurDati::PrintQuadroIK},
                {"QuadroIR.xml", "ir.pdf", &TdmZurDati::PrintQuadroIR},
                {"QuadroIS.xml", "is.pdf", &TdmZurDati::PrintQuadroIS}};
  // These are the words of the blank model, one list per model page, used to tell printed values
  // apart from the model's own text.
  const auto modelWords = PdfWords(CoordDir() + Q("IRAP_mod.pdf"));
  ASSERT_EQ(modelWords.size(), size_t(kStandInPages));
  int boxes = 0;
  QStringList emptyBoxes;
  std::map<QString, QString> written; // field -> what its box holds (first record)
  for (const auto& g : groups) {
    (m_dati.*g.print)(Out(QLatin1String(g.out)));
    // Setting ZUR_TEST_KEEP_PRINTS to a folder copies each print there so it can be looked at.
    if (qEnvironmentVariableIsSet("ZUR_TEST_KEEP_PRINTS"))
      QFile::copy(Out(QLatin1String(g.out)), qEnvironmentVariable("ZUR_TEST_KEEP_PRINTS") + u'/' + g.out);
    const auto pages = PdfWords(Out(QLatin1String(g.out)));
    QFile f(CoordDir() + QLatin1String(g.coord));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QDomDocument doc = ParseCoordFile(f.readAll(), f.fileName());
    const TXMLPdfConfType conf = GetPdfConf(doc);
    // There must be one printed page for each page in the coordinate file's configuration.
    ASSERT_EQ(pages.size(), size_t(conf.Count())) << g.out;
    for (int p = 0; p < conf.Count(); ++p) {
      const TXMLPageType page = conf.Item(p);
      // The printed words that are not the model's own nor the imprint in
      // the left margin: the values.
      std::vector<TWord> values;
      for (const TWord& w : pages[size_t(p)]) {
        bool model = w.xMax < standin::kPageLeft;
        // Template() is 1-based into the model pages. A word counts as the model's own when the
        // same text sits within 0.1 of the same position.
        for (const TWord& m : modelWords[size_t(page.Template() - 1)])
          model = model ||
                  (m.text == w.text && std::abs(m.xMin - w.xMin) < 0.1 && std::abs(m.yMin - w.yMin) < 0.1);
        if (!model) values.push_back(w);
      }
      std::vector<bool> used(values.size(), false);
      for (int s = 0; s < page.Count(); ++s) {
        const TXMLSectionType section = page.Item(s);
        TClientDataSet* ds = m_dati.DataSetByName(section.Name());
        ASSERT_NE(ds, nullptr);
        for (int e = 0; e < section.Count(); ++e) {
          const TXMLEditType edit = section.Item(e);
          const TXMLPrintRectType rect = edit.Item(0);
          // A repeated row is read for each record at its index.
          for (int i = 0; i < (rect.MaxIndex() > 0 ? regionalRows : 1); ++i) {
            if (rect.MaxIndex() > 0) {
              ds->First();
              for (int k = 0; k < i; ++k)
                ds->Next();
            }
            // The expected text is taken from the dataset's current record, so each index is
            // compared with its own row.
            const QString expected = Expected(form.Page(section.Name()), edit, ds->FieldByName(edit.Name()));
            const QString got = ReadBox(values, used, rect, i, edit.Name());
            EXPECT_EQ(got.toStdString(), expected.toStdString())
                << g.out << " page " << p + 1 << " " << edit.Name().toStdString() << " index " << i;
            ++boxes;
            if (expected.isEmpty()) emptyBoxes << edit.Name();
            // Only the first record's text is kept for each edit name, for the checks at the end.
            if (i == 0 && !written.count(edit.Name())) written[edit.Name()] = got;
          }
        }
      }
      // Any value word that no box claimed was printed outside every box.
      for (size_t w = 0; w < values.size(); ++w)
        EXPECT_TRUE(used[w]) << g.out << " page " << p + 1 << ": \"" << values[w].text.toStdString()
                             << "\" outside every box";
    }
  }
  // Every box holds a value but the M of the sex, which is F.
  EXPECT_EQ(emptyBoxes.join(u' ').toStdString(), "LIRAPSESSOM");
  // This sets a floor on the number of boxes compared, so the test cannot pass by reading almost
  // nothing.
  EXPECT_GT(boxes, 650);

  // The values that used to print wrong.
  EXPECT_EQ(written[Q("FIS201BG_ANNO")].toStdString(), "2023");
  EXPECT_EQ(written[Q("IIRAPANNOSL")].toStdString(), "2023");
  EXPECT_EQ(written[Q("FIS201DP_DATAINIZIO")].toStdString(), "01012024");
  EXPECT_EQ(written[Q("FIS201DP_DATAFINE")].toStdString(), "31122024");
  EXPECT_EQ(written[Q("DIRAPDATANASCITA")].toStdString(), "15032024");
  EXPECT_EQ(written[Q("SIS201BG_ATECO")].toStdString(), "85.31.10");
  EXPECT_EQ(written[Q("FIRALIQUOTA01")].toStdString(), "3,9");
  EXPECT_EQ(written[Q("LIRAPSESSOF")].toStdString(), "X");
  EXPECT_EQ(written[Q("RIGO")].toStdString(), "IR32");
  // The pattern needs at least one dot-separated group of three digits, such as 8.919, so an
  // amount printed without grouping fails.
  const QRegularExpression grouped(Q("^\\d{1,3}(\\.\\d{3})+$"));
  EXPECT_TRUE(grouped.match(written[Q("FIKVALIRAP1")]).hasMatch()) << qPrintable(written[Q("FIKVALIRAP1")]);
  EXPECT_TRUE(grouped.match(written[Q("FIRBASEIMP")]).hasMatch()) << qPrintable(written[Q("FIRBASEIMP")]);
  for (const char* out : {"fr.pdf", "ik.pdf", "ir.pdf", "is.pdf"}) {
    const QString text = PdfText(Out(QLatin1String(out)));
    // These are what Grouped would make of the year and of the serial days 45292 and 45657, plus
    // the date of serial day 0. None of them may appear in any print.
    for (const char* wrong : {"2.023", "45.292", "45.657", "30 12 1899"})
      EXPECT_FALSE(text.contains(QLatin1String(wrong))) << out << " " << wrong;
  }
}

} // namespace
