// The checks of the form's own rules (fiscal codes, formats, computed boxes)
// as the save with checks runs them, with the rules and names installed from
// the form description as the application installs them.
#include "dataset/FieldLabel.h"
#include "declaration/ZurBoxRules.h"
#include "declaration/zurMDati.h"
#include "declaration/zurUChecks.h"
#include "forms/ZurFormDescription.h"
#include "forms/ZurFormLabels.h"
#include "forms/ZurFormRules.h"
#include "support/DeclarationFixture.h"

#include <gtest/gtest.h>

using zurtest::Fld;
using zurtest::Q;

namespace {

const QString kInstalled = QStringLiteral(ZUR_SOURCE_DIR "/resources/USR/FR2024/Res/Modello/");

const zurform::TZurFormDescription& Form() {
  // The description is loaded once, on the first call, and shared by every test in the process.
  static const zurform::TZurFormDescription form = zurform::TZurFormDescription::Load(kInstalled);
  return form;
}

// A declaration whose every mandatory datum is present, with the form's
// rules installed: only what a test changes is reported.
class TFormRuleChecks : public ::testing::Test {
protected:
  void SetUp() override {
    zurtest::OpenCatalogueDeclaration(dati);
    zurtest::FillMandatoryCoverPage(dati);
  }

  std::vector<TZurFinding> Run() {
    std::vector<TZurFinding> findings;
    // Passing must agree with the findings: the checks pass exactly when nothing was reported.
    const bool passed = CheckDeclarationFindings(findings, dati.StoredDataSets());
    EXPECT_EQ(passed, findings.empty());
    return findings;
  }
  QStringList Messages() { return FindingMessages(Run()); }

  // A QDate is stored as a date, an int as a currency of that many units, and anything else as
  // text. Each change gets its own Edit and Post.
  void Set(TClientDataSet& ds, const char* name, const QVariant& value) {
    ds.Edit();
    if (value.typeId() == QMetaType::QDate)
      Fld(ds, name).SetAsDate(value.toDate());
    else if (value.typeId() == QMetaType::Int)
      Fld(ds, name).SetAsCurrency(Currency::FromUnits(value.toInt()));
    else
      Fld(ds, name).SetAsString(value.toString());
    ds.Post();
  }

  // Members are built in declaration order, so the labeller and box rules are installed before
  // dati exists and removed after it is destroyed.
  zur::TFieldLabellerScope labels{zurform::MakeFieldLabeller(Form())};
  TZurBoxRulesScope rules{zurform::MakeBoxRules(Form())};
  TdmZurDati dati;
};

} // namespace

TEST_F(TFormRuleChecks, FiscalCodesOfEveryKindOfBox) {
  // With only the mandatory data filled, nothing is reported, so each finding below comes from a
  // Set.
  EXPECT_EQ(Messages(), QStringList());
  // One wrong code in each dataset that has them, lower case allowed.
  Set(dati.cdsFrontespizio, "SIRAPCODFISRAPFIRMATARIO", Q("RSSMRA70A01H501X"));
  Set(dati.cdsFrontespizio, "SIRAPCODFISFORNITORE", Q("12"));
  Set(dati.cdsFrontespizio, "SIRAPCODFISINTERMEDIARIO", Q("rssmra80a01h501u"));
  Set(dati.cdsQuadroIK, "SIKCODFISDELEGATO", Q("80012345678"));
  Set(dati.cdsQuadroIS, "SISXICFCGEIE2", Q("CRSNNA75B41F205M"));
  Set(dati.cdsQuadroIS, "SIS202IU_CF1", Q("RSSMRA80F01H501U"));
  const std::vector<TZurFinding> findings = Run();
  // Six codes are set but only four are reported as wrong. The fifth finding is the missing
  // surname that the signatory's code brings in.
  ASSERT_EQ(findings.size(), 5u) << FindingMessages(findings).join('\n').toStdString();
  EXPECT_EQ(findings[0].message,
            Q(" - Campo errato: Frontespizio, Fornitore (si compila con la creazione del file telematico) - "
              "Codice fiscale del fornitore: 12 non "
              "è un codice fiscale valido (deve avere 16 caratteri o 11 cifre)"));
  // A person's code asks for the signatory's personal data (their own rule).
  EXPECT_EQ(findings[1].message, Q(" - Dato obbligatorio mancante: Cognome del firmatario"));
  EXPECT_EQ(findings[2].message,
            Q(" - Campo errato: Frontespizio, Dichiarante - Codice fiscale: RSSMRA70A01H501X non "
              "è un codice fiscale valido (carattere di controllo errato)"));
  // Besides the message, a finding carries the dataset, the field and the bare caption.
  EXPECT_EQ(findings[2].dataSet, Q("cdsFrontespizio"));
  EXPECT_EQ(findings[2].field, Q("SIRAPCODFISRAPFIRMATARIO"));
  EXPECT_EQ(findings[2].caption, Q("Codice fiscale"));
  EXPECT_EQ(findings[3].message, Q(" - Campo errato: Quadro IK, Codice fiscale del funzionario delegato: "
                                   "80012345678 non è un codice fiscale valido (cifra di controllo errata)"));
  EXPECT_EQ(findings[4].dataSet, Q("cdsQuadroIS"));
  EXPECT_TRUE(
      findings[4].message.endsWith(Q("RSSMRA80F01H501U non è un codice fiscale valido (mese di nascita "
                                     "errato)")));

  // A declaration stored under a code that is not valid still opens; its
  // checks report it.
  Set(dati.cdsFrontespizio, "SIRAPCODFIS", Q("12345"));
  // The taxpayer's stored code is checked like any other code box.
  EXPECT_TRUE(
      Messages().contains(Q(" - Campo errato: Frontespizio, Contribuente - Codice fiscale: 12345 non è "
                            "un codice fiscale valido (deve avere 16 caratteri o 11 cifre)")));
}

TEST_F(TFormRuleChecks, EveryStatedRelationOfTheComputedBoxes) {
  // Each computed box with terms that add up and a stored value that does
  // not: the message names the row and both figures.
  Set(dati.cdsQuadroIK, "FIKREDDRICERCATORI4", 100);
  Set(dati.cdsQuadroIK, "FIKSPESEAPPR4", 200);
  Set(dati.cdsQuadroIK, "FIKVALIRAP1", 1000);
  Set(dati.cdsQuadroIK, "FIKVALIRAP5", 1000);
  Set(dati.cdsQuadroIK, "FIKREDDRICERCATORI20", 5);
  Set(dati.cdsQuadroIK, "FIKDEDCRESPDIP20", 7);
  Set(dati.cdsQuadroIK, "FIKVALIRAP11", 500);
  Set(dati.cdsQuadroIK, "FIKVALIRAP19", 100);
  Set(dati.cdsQuadroIK, "FIKCOSTORESPDIPE24", 3);
  Set(dati.cdsQuadroIK, "FIKVALIRAP22", 50);
  Set(dati.cdsQuadroIS, "FIS06_2", 80);
  Set(dati.cdsQuadroIS, "FIS07_2", 30);
  QStringList messages = Messages();
  const QStringList expected = {
      Q(" - Campo errato: IK4 col. 4 Totale deduzioni (0) non è uguale alla somma delle colonne 1-3 (300)"),
      Q(" - Campo errato: IK20 col. 6 Totale deduzioni (0) non è uguale alla somma delle colonne 1-5 (12)"),
      Q(" - Campo errato: IK21 Valore della produzione (IK11 - IK19 - IK20) (0) non è uguale a IK11 col. 4 - "
        "IK19 col. 4 - IK20 col. 6 (400)"),
      Q(" - Campo errato: IK24 col. 5 Totale deduzioni (0) non è uguale alla somma delle colonne 1-4 (3)"),
      Q(" - Campo errato: IK25 Valore della produzione (IK22 - IK23 - IK24) (0) non è uguale a IK22 - IK23 - "
        "IK24 col. 5 (50)"),
      Q(" - Campo errato: IS10 Totale deduzioni (IS8 - IS9) (0) non è uguale a IS8 - IS9 (50)"),
  };
  // contains is used, so findings beyond these six do not fail here; the full list is printed on
  // failure.
  for (const QString& m : expected)
    EXPECT_TRUE(messages.contains(m)) << m.toStdString() << "\n" << messages.join('\n').toStdString();
  // IK5 keeps the message of its own rule alone: with IK4 col. 4 stored as
  // 0 it holds here. With every total right nothing is reported.
  Set(dati.cdsQuadroIK, "FIKVALIRAP4", 300);
  Set(dati.cdsQuadroIK, "FIKVALIRAP5", 700);
  Set(dati.cdsQuadroIK, "FIKVALIRAP20", 12);
  Set(dati.cdsQuadroIK, "FIKVALIRAP21", 388);
  Set(dati.cdsQuadroIK, "FIKVALIRAP24", 3);
  Set(dati.cdsQuadroIK, "FIKVALIRAP25", 47);
  Set(dati.cdsQuadroIK, "FIKAMMONTARE27", 700);
  Set(dati.cdsQuadroIK, "FIKBASEIMP37", 700);
  Set(dati.cdsQuadroIS, "FIS08_1", 50);
  EXPECT_EQ(Messages(), QStringList());
}

TEST_F(TFormRuleChecks, FormatsOfThePlainBoxes) {
  struct TCase {
    const char* field;
    QVariant good;
    QVariant bad;
    const char* message; // the end of the bad value's line
  };
  const TCase cases[] = {
      {"SIRAPCAPSL", Q("00184"), Q("0018"), "0018 non è un C.A.P. (cinque cifre)"},
      {"SIRAPPROVINCIADF", Q("EE"), Q("R1"),
       "R1 non è la sigla di una provincia (due lettere, EE per l'estero)"},
      {"IIRAPMESESL", Q("12"), Q("13"), "13 non è un mese (da 1 a 12)"},
      {"IIRAPANNODF", Q("2024"), Q("24"), "24 non è un anno (quattro cifre)"},
      {"SIRAPTELEFONO", Q("0612345678"), Q("06 1234"),
       "06 1234 non è un numero di telefono o di fax (solo cifre)"},
      {"SIRAPFAX", Q("061234"), Q("06-1234"), "06-1234 non è un numero di telefono o di fax (solo cifre)"},
      {"SIRAPEMAIL", Q("segreteria@scuola.it"), Q("segreteria.scuola.it"),
       "segreteria.scuola.it non è un indirizzo e-mail (uno solo, nella forma nome@dominio.it)"},
      {"DIRAPDATANASCITA", QDate(1970, 1, 1), QDate::currentDate().addDays(1), "non è una data passata"},
  };
  for (const TCase& c : cases) {
    Set(dati.cdsFrontespizio, c.field, c.good);
    EXPECT_EQ(Messages(), QStringList()) << c.field;
    Set(dati.cdsFrontespizio, c.field, c.bad);
    const std::vector<TZurFinding> findings = Run();
    // The bad value must yield exactly one finding, headed by the installed form label of the box.
    ASSERT_EQ(findings.size(), 1u) << c.field;
    EXPECT_TRUE(
        findings[0].message.startsWith(Q(" - Campo errato: ") + zur::FieldLabel(Q(c.field)) + Q(": ")))
        << findings[0].message.toStdString();
    EXPECT_TRUE(findings[0].message.endsWith(Q(c.message))) << findings[0].message.toStdString();
    EXPECT_EQ(findings[0].field, Q(c.field));
    // Clearing the box after each case leaves the next case with only its own box set.
    dati.cdsFrontespizio.Edit();
    Fld(dati.cdsFrontespizio, c.field).Clear();
    dati.cdsFrontespizio.Post();
  }
  // The tax period: "dal" after "al".
  Set(dati.cdsFrontespizio, "DIRAPPERIODOIMPOSTADAL", QDate(2025, 1, 1));
  EXPECT_EQ(Messages(),
            QStringList({Q(" - Campo errato: Frontespizio, Periodo d'imposta - dal (01/01/2025) è "
                           "successivo a Frontespizio, Periodo d'imposta - al (31/12/2024)")}));
}

TEST(FormRules, EveryTelematicFiscalCodeBoxIsCheckedAsOne) {
  const auto rules = zurform::MakeBoxRules(Form());
  QStringList codes;
  // Collects the fields that the installed rules check as fiscal codes.
  for (const TZurBox& box : rules->Boxes())
    if (box.format == TZurBoxFormat::FiscalCode) codes << box.field;
  // Every field named as a fiscal code on the form or in the telematic file.
  for (const char* name : {"SIRAPCODFIS",
                           "SIRAPCODFISRAPFIRMATARIO",
                           "SIRAPCODFISDICH",
                           "SIRAPCODFISCONTRCONTABILE1",
                           "SIRAPCODFISCONTRCONTABILE5",
                           "SIRAPCODFISINTERMEDIARIO",
                           "SIRAPCODFISRESPCAF",
                           "SIRAPCODFISCAF",
                           "SIRAPCODFISPROF",
                           "SIRAPCODFISFORNITORE",
                           "SIKCODFISDELEGATO",
                           "SIRCODFISDELEGATO",
                           "SIR31CRECEDCFCONS",
                           "SISXCODFISCED1",
                           "SISXCODFISCED2",
                           "SISXICFCGEIE1",
                           "SISXICFCGEIE3",
                           "SISDICINTCF_91",
                           "SISDICINTCF_95",
                           "SIS202IU_CF1",
                           "SIS202IU_CF6"})
    EXPECT_TRUE(codes.contains(Q(name))) << name;
  // The names above are a sample of these fields, and the exact total is what fixes the full set.
  EXPECT_EQ(codes.size(), 32);
  // The foreign identification number is not an Italian fiscal code.
  EXPECT_FALSE(codes.contains(Q("SIRAPCODFISESTERO")));
}
