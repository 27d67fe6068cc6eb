// The lifecycle of a declaration through the real store, on both engines:
// new, the previous-year import, open, save with its checks, delete.
#include "dataset/DataPacket.h"
#include "db/FamilyDemo.h"
#include "db/FamilySchema.h"
#include "db/ZurQuery.h"
#include "declaration/ZurCatalogue.h"
#include "declaration/zurMDati.h"
#include "platform/ZurError.h"
#include "store/NymDBCds.h"
#include "support/DeclarationFixture.h"
#include "support/ScriptedPlatform.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using zurtest::Fld;
using zurtest::Q;

namespace {

// The demo family's fiscal code, which the SQL checks below spell out as 97123450583. New proposes
// it in the input box only while no declaration exists.
const QString kSchool = QString::fromLatin1(TFamilyDemo::CodiceFiscale);
const QString kSchoolName = QString::fromLatin1(TFamilyDemo::Denominazione);
// A person's 16-character code, valid according to the fiscal-code table, used wherever a second
// taxpayer is needed.
const QString kOther = Q("RSSMRA80A01H501U");
// The notice New shows after copying last year's cover page. Tests compare the whole message list
// with it, so any other message in the same New would fail them.
const QString kImported = Q("E' stata eseguita l'importazione automatica del frontespizio dall'anno redditi "
                            "2023.\n\rSi consiglia di controllare la correttezza dei dati.");

// Each test gets a fresh schema, its own store and scripted platform, and a module loaded from
// that store. The fixture is parameterised, so every TEST_P runs once per database engine.
class TDeclarationLifecycle : public zurtest::TDatabaseTest {
protected:
  void SetUp() override {
    TDatabaseTest::SetUp();
    // The base class may skip an engine that is not available or fail while connecting. Returning
    // here keeps the steps below away from an unusable connection.
    if (IsSkipped() || HasFatalFailure()) return;
    TFamilySchema::Create(Conn(), true, TZurCatalogue::WriteStructureRows);
    // The store takes the catalogue's year, program and month, the same values the stale
    // workstation's store uses further down.
    store = std::make_unique<TNymDBCds>(TZurCatalogue::Year, QString::fromLatin1(TZurCatalogue::Program),
                                        TZurCatalogue::Month);
    store->SetConnection(&Conn());
    store->SetShowWait(false);
    // Every test therefore starts with a loaded module and an empty declaration list.
    dati = Fresh();
  }
  void TearDown() override {
    // The module holds a raw pointer to the store, obtained through store.get(), so it must go
    // first. The store in turn must go before the base class closes the connection it points to.
    dati.reset();
    store.reset();
    TDatabaseTest::TearDown();
  }

  // A module as another run of the program would have it: loaded from the
  // database.
  std::unique_ptr<TdmZurDati> Fresh() {
    // Each call builds an independent module over the shared store, so the test sees what a new
    // program run would read back from the database.
    auto d = std::make_unique<TdmZurDati>();
    d->SetStore(store.get());
    d->SetSchoolIdentity(kSchool, kSchoolName);
    // The file lives in the temporary directory and is absent unless a test writes it. With no
    // file, New shows no import message, as the single recorded call in the first test shows.
    d->SetPreviousYearFile(PreviousYearFile());
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void.
    EXPECT_TRUE(d->LoadAll());
    return d;
  }
  QString PreviousYearFile() const { return dir.filePath(Q("TFRNT_FRONTESPIZIO.cds")); }

  // Queues the answer for New's input box, then calls New. The result is the new declaration's id,
  // or -1 when New refuses.
  int NewDeclaration(const QString& code) {
    platform.AnswerInput(code);
    return dati->New();
  }

  // Reads the first column of the first row, so it suits only single-value queries such as
  // COUNT(*) or the counter's value.
  qint64 Count(const QString& sql) {
    TZurQuery q(Conn());
    q.SetSQL(sql);
    q.Open();
    return q.Fields(0).AsInteger();
  }
  // The table of stored field values. Tests compare its size before and after an operation to
  // prove that a refused or failed one wrote nothing.
  qint64 StoredRows() { return Count(Q("SELECT COUNT(*) FROM tfis_datifiscali")); }

  // A previous-year file with these fields, one record.
  void WritePreviousYear(const std::vector<TDataPacketField>& fields, const std::vector<TFieldValue>& row) {
    std::vector<const std::vector<TFieldValue>*> rows;
    // An empty row adds no record, so the file keeps its field list but holds no data, which is
    // the case the empty-file test needs.
    if (!row.empty()) rows.push_back(&row);
    QFile f(PreviousYearFile());
    // WriteOnly truncates, so each call replaces whatever file an earlier step of the same test
    // wrote.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(WriteDataPacket(fields, rows));
  }

  QTemporaryDir dir;
  TScriptedPlatform platform;
  std::unique_ptr<TNymDBCds> store;
  std::unique_ptr<TdmZurDati> dati;
};

// Takes the definition from the catalogue by its rule name, so written files carry the same types
// the program expects for those fields.
TDataPacketField Def(const char* name) {
  return TZurCatalogue::FieldByRule(Q(name));
}

} // namespace

// The first New proposes the school's code and accepts it typed in lower case. It takes the first
// id, and another run finds one cover page with the school's identity and the defaults of a new
// declaration.
TEST_P(TDeclarationLifecycle, FirstDeclarationOffersTheSchoolAndGetsTheFirstId) {
  EXPECT_TRUE(dati->NoDeclaration());
  EXPECT_EQ(NewDeclaration(kSchool.toLower()), 1000001);
  // Exactly one call: the input box. No previous-year file exists, so no import message follows.
  ASSERT_EQ(platform.calls().size(), 1u);
  EXPECT_EQ(platform.calls()[0].text,
            Q("Codice fiscale sostituto|Inserire il codice fiscale del sostituto per la dichiarazione"));
  EXPECT_EQ(platform.calls()[0].proposal, kSchool);
  EXPECT_EQ(dati->CurrentDeclarationId(), 1000001);

  // What another run finds in the database.
  auto other = Fresh();
  ASSERT_TRUE(other->EnterDeclaration(0));
  TClientDataSet& f = other->cdsFrontespizio;
  ASSERT_EQ(f.RecordCount(), 1);
  // The code was typed in lower case at the line above, so this shows New converts it to upper
  // case before storing it.
  EXPECT_EQ(Fld(f, "SIRAPCODFIS").AsString(), kSchool) << "kept in upper case";
  EXPECT_EQ(Fld(f, "SIRAPDENOM").AsString(), kSchoolName);
  EXPECT_TRUE(Fld(f, "SIRAPCODFISDICH").AsString().isEmpty());
  // The defaults of a new cover page: IIRAPUNICO 4, the IK, IR and IS flags "1", IC "0", and sex
  // and the telematic-commitment field empty.
  EXPECT_EQ(Fld(f, "IIRAPUNICO").AsInteger(), 4);
  for (const char* flag : {"LIRAPIK", "LIRAPIR", "LIRAPIS"})
    EXPECT_EQ(Fld(f, flag).AsString(), Q("1")) << flag;
  EXPECT_EQ(Fld(f, "LIRAPIC").AsString(), Q("0"));
  EXPECT_TRUE(Fld(f, "LIRAPSESSO").AsString().isEmpty());
  EXPECT_TRUE(Fld(f, "LIRAPIMPINVIOTEL").AsString().isEmpty());
  EXPECT_NE(Fld(f, "IAFIID").AsInteger(), 0);
  // The cover page owns its taxpayer entry, with the code and the name.
  EXPECT_EQ(Count(Q("SELECT COUNT(*) FROM tafi_anafiscale WHERE saficodfiscale = '97123450583' AND "
                    "safidenominazione = 'ISTITUTO COMPRENSIVO VIA DELLE BETULLE'")),
            1);
}

// Once the school has a declaration, the input box changes text and proposes nothing. A new
// declaration then names the school as declarant and leaves the name empty, because only the
// school's own cover page gets the name.
TEST_P(TDeclarationLifecycle, AnotherTaxpayerNamesTheSchoolAsDeclarant) {
  ASSERT_EQ(NewDeclaration(kSchool), 1000001);
  // Clearing the record makes calls()[0] the second New's input box rather than the first one.
  platform.clear();
  EXPECT_EQ(NewDeclaration(kOther.toLower()), 1000002);
  EXPECT_EQ(platform.calls()[0].text,
            Q("Codice fiscale sostituto|Inserire il codice fiscale per la dichiarazione(quella con codice "
              "97123450583 è già stata creata)"));
  EXPECT_EQ(platform.calls()[0].proposal, QString());
  // The current taxpayer is the one of the cover record the cursor sits on, which is the newly
  // created one.
  EXPECT_EQ(dati->CurrentTaxpayerId(), Fld(dati->cdsFrontespizio, "IAFIID").AsInteger());
  EXPECT_EQ(dati->CurrentFiscalCode(), kOther);
  TClientDataSet& f = dati->cdsFrontespizio;
  EXPECT_EQ(Fld(f, "SIRAPCODFISDICH").AsString(), kSchool);
  EXPECT_TRUE(Fld(f, "SIRAPDENOM").AsString().isEmpty());
}

// The duplicate check ignores case. The message quotes the code as typed, the dialog is an error,
// and neither the datasets, the stored rows nor the current declaration change.
TEST_P(TDeclarationLifecycle, ExistingCodeInOtherCaseIsRefused) {
  ASSERT_EQ(NewDeclaration(kOther), 1000001);
  const qint64 rows = StoredRows();
  platform.clear();
  EXPECT_EQ(NewDeclaration(Q("rssmra80a01h501u")), -1);
  EXPECT_EQ(platform.messages(),
            QStringList{Q("Impossibile procedere: dichiarazione con C.F. rssmra80a01h501u già creata!")});
  EXPECT_EQ(platform.calls().back().type, TMsgDlgType::Error);
  EXPECT_EQ(dati->cdsFrontespizio.RecordCount(), 1);
  EXPECT_EQ(StoredRows(), rows);
  EXPECT_EQ(dati->CurrentDeclarationId(), 1000001);
}

// New refuses what is not a fiscal code, with the reason, and creates
// nothing; a valid code in lower case is created in upper case.
TEST_P(TDeclarationLifecycle, CodeThatIsNotAFiscalCodeIsRefusedWithItsReason) {
  const qint64 rows = StoredRows();
  // Each message is FiscalCodeMessage's text followed by a full stop, so the reason New gives
  // comes from the validator's own wording.
  const std::pair<const char*, const char*> refused[] = {
      {"12345", "12345 non è un codice fiscale valido (deve avere 16 caratteri o 11 cifre)."},
      {"80012345678", "80012345678 non è un codice fiscale valido (cifra di controllo errata)."},
      {"RSSMRA70A01H501X",
       "RSSMRA70A01H501X non è un codice fiscale valido (carattere di controllo errato)."},
  };
  // The platform is cleared on each pass, so the message list holds only that code's refusal.
  for (const auto& [code, why] : refused) {
    platform.clear();
    EXPECT_EQ(NewDeclaration(Q(code)), -1) << code;
    EXPECT_EQ(platform.messages(), QStringList{Q("Impossibile procedere: ") + Q(why)});
    EXPECT_EQ(platform.calls().back().type, TMsgDlgType::Error);
  }
  // No cover page, no stored value and no taxpayer entry: validation happens before anything is
  // written.
  EXPECT_EQ(dati->cdsFrontespizio.RecordCount(), 0);
  EXPECT_EQ(StoredRows(), rows);
  EXPECT_EQ(Count(Q("SELECT COUNT(*) FROM tafi_anafiscale")), 0);
  // A valid code in lower case is accepted and becomes the current code in upper case.
  ASSERT_EQ(NewDeclaration(Q("rssmra70a01h501s")), 1000001);
  EXPECT_EQ(dati->CurrentFiscalCode(), Q("RSSMRA70A01H501S"));
}

TEST_P(TDeclarationLifecycle, LeftoverCoverPageFilterDoesNotHideADuplicate) {
  ASSERT_EQ(NewDeclaration(kSchool), 1000001);
  ASSERT_EQ(NewDeclaration(kOther), 1000002);
  // What a telematic-file run leaves behind: the cover pages filtered on the
  // current taxpayer.
  dati->cdsFrontespizio.SetFilter(Q("IAFIID = %1").arg(dati->CurrentTaxpayerId()));
  dati->cdsFrontespizio.SetFiltered(true);
  platform.clear();
  EXPECT_EQ(NewDeclaration(kSchool), -1);
  EXPECT_EQ(platform.messages().size(), 1);
  // After the refusal the filter is active again, so only the one filtered cover page is counted.
  EXPECT_EQ(dati->cdsFrontespizio.RecordCount(), 1) << "a refused New puts the filter back";
}

// This test calls the module's own NewDeclaration after queuing the scripted answers by hand,
// instead of going through the fixture's helper, which calls New.
TEST_P(TDeclarationLifecycle, CancelledOrEmptyCodeCreatesNothing) {
  ASSERT_EQ(NewDeclaration(kSchool), 1000001);
  ASSERT_EQ(NewDeclaration(kOther), 1000002);
  // Moves the cursor to the first declaration, so the check below proves a refusal does not move
  // it to the last record.
  dati->cdsFrontespizio.First();
  const qint64 rows = StoredRows();
  // An empty answer with false, the cancelled input box, comes before a blank answer. Both return
  // -1, and the blank one is reported as a missing code.
  platform.AnswerInput(QString(), false);
  EXPECT_EQ(dati->NewDeclaration(), -1);
  platform.AnswerInput(Q("   "));
  EXPECT_EQ(dati->NewDeclaration(), -1);
  EXPECT_EQ(platform.messages().last(), Q("Impossibile procedere: codice fiscale non indicato."));
  EXPECT_EQ(dati->cdsFrontespizio.RecordCount(), 2);
  EXPECT_EQ(Fld(dati->cdsFrontespizio, "IIRAPID").AsInteger(), 1000001) << "the cursor stays where it was";
  EXPECT_EQ(StoredRows(), rows);
}

TEST_P(TDeclarationLifecycle, PreviousYearCoverPageIsCopiedExceptItsIdentityAndKeys) {
  // The file carries keys (IIRAPID, IAFIID, IFISRIGO), an identity, a period start, a date, a null
  // flag and a further field, so each kind of copy rule is tried in one record.
  WritePreviousYear({Def("IIRAPID"), Def("IAFIID"), Def("IFISRIGO"), Def("SIRAPCODFIS"), Def("SIRAPDENOM"),
                     Def("SIRAPCOMUNESL"), Def("DIRAPPERIODOIMPOSTADAL"), Def("DIRAPDATACARICA"),
                     Def("LIRAPIK"), Def("SIRAPNONPIUUSATO")},
                    {qint32(5), qint32(99), qint32(42), Q("XXXXXX"), Q("VECCHIA DENOMINAZIONE"), Q("ROMA"),
                     QDate(2023, 1, 1), QDate(2020, 9, 1), TFieldValue(), Q("x")});
  ASSERT_EQ(NewDeclaration(kSchool), 1000001);
  // Exactly one message, the import notice.
  EXPECT_EQ(platform.messages(), QStringList{kImported});

  auto other = Fresh();
  ASSERT_TRUE(other->EnterDeclaration(0));
  TClientDataSet& f = other->cdsFrontespizio;
  ASSERT_EQ(f.RecordCount(), 1);
  EXPECT_EQ(Fld(f, "SIRAPCOMUNESL").AsString(), Q("ROMA"));
  EXPECT_EQ(Fld(f, "DIRAPDATACARICA").AsDate(), QDate(2020, 9, 1));
  // A new cover page has LIRAPIK set to "1" by default, as the first test shows. Reading null here
  // proves the file's empty value replaced the default.
  EXPECT_TRUE(Fld(f, "LIRAPIK").IsNull()) << "an empty value is copied too";
  EXPECT_EQ(Fld(f, "IIRAPID").AsInteger(), 1000001);
  EXPECT_EQ(Fld(f, "SIRAPCODFIS").AsString(), kSchool);
  EXPECT_EQ(Fld(f, "SIRAPDENOM").AsString(), kSchoolName);
  // The period start is not taken from the file, although the file gives a date for it.
  EXPECT_TRUE(Fld(f, "DIRAPPERIODOIMPOSTADAL").IsNull());
  // Last year's keys would have tied the new cover page to an entry and a
  // row of another year.
  EXPECT_NE(Fld(f, "IAFIID").AsInteger(), 99);
  EXPECT_NE(Fld(f, "IFISRIGO").AsInteger(), 42);
  // Exactly one taxpayer entry for the school's code, so the file's taxpayer key of 99 created no
  // entry of its own.
  EXPECT_EQ(Count(Q("SELECT COUNT(*) FROM tafi_anafiscale WHERE saficodfiscale = '97123450583'")), 1);
}

// The file has a field but no record. New creates the declaration and shows no message at all.
TEST_P(TDeclarationLifecycle, EmptyPreviousYearFileCopiesNothingSilently) {
  WritePreviousYear({Def("SIRAPCOMUNESL")}, {});
  ASSERT_EQ(NewDeclaration(kSchool), 1000001);
  EXPECT_TRUE(platform.messages().isEmpty());
}

// Three kinds of unusable file. In each case New still creates the declaration, shows one warning
// that names the reason, and copies nothing from the file.
TEST_P(TDeclarationLifecycle, UnusablePreviousYearFileIsReportedAndTheDeclarationStillCreated) {
  struct TCase {
    const char* what;
    std::function<void()> write;
    const char* reason;
  };
  const std::vector<TCase> cases = {
      {"unreadable",
       [&] {
         QFile f(PreviousYearFile());
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         f.write("questo non è un file di dati");
       },
       "TFRNT_FRONTESPIZIO.cds"},
      {"other fields",
       [&] {
         WritePreviousYear({Def("SALTRO"), Def("IIRAPID")}, {Q("x"), qint32(3)});
       },
       "non contiene i campi del frontespizio"},
      {"value of another kind",
       [&] {
         // The text definition of SIRAPANNOSL is written under the name IIRAPANNOSL, so the file
         // holds "duemilaventi" where the catalogue's IIRAPANNOSL expects another kind of value.
         // The warning names that field.
         TDataPacketField year = Def("SIRAPCOMUNESL");
         TDataPacketField text = Def("SIRAPANNOSL");
         text.name = Q("IIRAPANNOSL");
         WritePreviousYear({year, text}, {Q("ROMA"), Q("duemilaventi")});
       },
       "IIRAPANNOSL"},
  };
  // A different code per case, because repeating one would be refused as a duplicate. The ids
  // therefore run 1000001, 1000002, 1000003.
  const QStringList codes = {kSchool, kOther, Q("VRDLGU70A01F205R")};
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    cases[i].write();
    platform.clear();
    const int id = NewDeclaration(codes[qsizetype(i)]);
    EXPECT_EQ(id, 1000001 + int(i));
    ASSERT_EQ(platform.messages().size(), 1);
    EXPECT_TRUE(platform.messages()[0].startsWith(
        Q("Importazione automatica del frontespizio dall'anno redditi 2023 non eseguita:")));
    EXPECT_TRUE(platform.messages()[0].contains(Q(cases[i].reason))) << platform.messages()[0].toStdString();
    EXPECT_EQ(platform.calls().back().type, TMsgDlgType::Warning);
    // Nothing of the file reached the new cover page, and it was saved.
    EXPECT_TRUE(Fld(dati->cdsFrontespizio, "SIRAPCOMUNESL").AsString().isEmpty());
    // No pending changes: the new cover page was saved even though the import failed.
    EXPECT_EQ(dati->cdsFrontespizio.ChangeCount(), 0);
  }
  // All three declarations reached the database.
  EXPECT_EQ(Fresh()->cdsFrontespizio.RecordCount(), 3);
}

TEST_P(TDeclarationLifecycle, SingleDeclarationOpensWithoutChoice) {
  ASSERT_EQ(NewDeclaration(kOther), 1000001);
  dati = Fresh();
  // A freshly loaded module has no current declaration until Open picks one.
  EXPECT_EQ(dati->CurrentDeclarationId(), 0);
  EXPECT_EQ(dati->Open(), 1000001);
  // The only recorded call is the input box of the earlier New, since the platform was not
  // cleared. Open asked nothing.
  EXPECT_TRUE(platform.calls().size() == 1) << "only the input box of New";
  EXPECT_EQ(dati->CurrentFiscalCode(), kOther);
  // Opening filters the pages on the chosen declaration's taxpayer.
  EXPECT_EQ(dati->cdsQuadroIS.Filter(), Q("IAFIID = %1").arg(dati->CurrentTaxpayerId()));
  EXPECT_FALSE(dati->Modified());
}

TEST_P(TDeclarationLifecycle, ChoosingNewInOpenCreatesADeclaration) {
  ASSERT_EQ(NewDeclaration(kSchool), 1000001);
  ASSERT_EQ(NewDeclaration(kOther), 1000002);
  dati = Fresh();
  // -1 is the scripted answer for creating a new declaration from the chooser. The input box that
  // follows gets the next code, and Open returns the new id.
  platform.AnswerChoice(-1);
  platform.AnswerInput(Q("VRDLGU70A01F205R"));
  EXPECT_EQ(dati->Open(), 1000003);
  EXPECT_EQ(dati->CurrentFiscalCode(), Q("VRDLGU70A01F205R"));
}

TEST_P(TDeclarationLifecycle, SaveRemovesEmptyRegionalRowsAndKeepsTheOthers) {
  ASSERT_EQ(NewDeclaration(kSchool), 1000001);
  TClientDataSet& rv = dati->cdsQuadroIRVar;
  // Four posted rows with bases 100, none, none and 300, then one left in insertion. The three
  // without a base are dropped on save.
  for (int base : {100, 0, 0, 300}) {
    rv.Append();
    if (base) Fld(rv, "FIRBASEIMP").SetAsInteger(base);
    rv.Post();
  }
  rv.Append(); // left in insertion: the save posts it, then finds it empty
  ASSERT_TRUE(dati->Modified());
  EXPECT_TRUE(dati->SaveAll(false));
  EXPECT_FALSE(dati->Modified());
  // The two kept rows are renumbered in order from IR32: the rows with bases 100 and 300 become
  // IR32 and IR33, although the second one was appended fourth.
  EXPECT_EQ(rv.RecordCount(), 2);

  auto other = Fresh();
  other->EnterDeclaration(1000001);
  TClientDataSet& loaded = other->cdsQuadroIRVar;
  ASSERT_EQ(loaded.RecordCount(), 2);
  QStringList rows;
  for (loaded.First(); !loaded.Eof(); loaded.Next())
    rows << Fld(loaded, "RIGO").AsString() + QLatin1Char('=') + Fld(loaded, "FIRBASEIMP").AsString();
  EXPECT_EQ(rows, (QStringList{Q("IR32=100"), Q("IR33=300")}));
}

// With checks, the save returns false and shows its findings, yet it has stored the data: Modified
// is cleared and another run reads the two addresses.
TEST_P(TDeclarationLifecycle, SaveWithChecksStoresTheDataAndShowsTheFindings) {
  ASSERT_EQ(NewDeclaration(kSchool), 1000001);
  TClientDataSet& f = dati->cdsFrontespizio;
  f.Edit();
  Fld(f, "SIRAPEMAIL").SetAsString(Q("a@scuola.it b@scuola.it"));
  EXPECT_FALSE(dati->SaveAll(true));
  // The findings arrive in one info dialog, one finding per line.
  ASSERT_EQ(platform.calls().back().kind, Q("info"));
  const QStringList shown = platform.calls().back().text.split(QLatin1Char('\n'));
  EXPECT_EQ(shown.last(), Q(" - Dato Errato : Presenza di più di una mail nei Dati del contribuente"));
  EXPECT_TRUE(shown.contains(Q(" - Dato obbligatorio mancante: Stato")));
  // The wait cursor is balanced after a save that showed findings.
  EXPECT_EQ(platform.waitCursorDepth(), 0);
  EXPECT_FALSE(dati->Modified());
  {
    auto other = Fresh();
    ASSERT_TRUE(other->EnterDeclaration(0));
    EXPECT_EQ(Fld(other->cdsFrontespizio, "SIRAPEMAIL").AsString(), Q("a@scuola.it b@scuola.it"));
  }
  // Without checks nothing is shown.
  platform.clear();
  // Without checks the save returns true and makes no platform call.
  EXPECT_TRUE(dati->SaveAll(false));
  EXPECT_TRUE(platform.calls().empty());
}

TEST_P(TDeclarationLifecycle, DeleteRemovesEveryPageOfTheDeclarationAndItsTaxpayer) {
  ASSERT_EQ(NewDeclaration(kSchool), 1000001);
  ASSERT_EQ(NewDeclaration(kOther), 1000002);
  const int afi = dati->CurrentTaxpayerId();
  // The last field of each of the three pages is set, so every page holds a stored value that the
  // delete must remove.
  for (TClientDataSet* ds : {&dati->cdsQuadroIK, &dati->cdsQuadroIR, &dati->cdsQuadroIS}) {
    ds->Edit();
    ds->Fields().back()->SetAsString(Q("1"));
    ds->Post();
  }
  for (int base : {1, 2, 3}) {
    dati->cdsQuadroIRVar.Append();
    Fld(dati->cdsQuadroIRVar, "FIRBASEIMP").SetAsInteger(base);
    dati->cdsQuadroIRVar.Post();
  }
  ASSERT_TRUE(dati->SaveAll(false));
  EXPECT_EQ(Fld(dati->cdsQuadroIS, "IIRAPID").AsInteger(), 1000002) << "IS records carry their declaration";
  // The declaration has stored rows before the delete, so the zero counts after it are not
  // trivially true.
  ASSERT_GT(Count(Q("SELECT COUNT(*) FROM tfis_datifiscali WHERE iafiid = %1").arg(afi)), 0);

  dati = Fresh();
  platform.clear();
  // The chooser is answered with the second declaration and the confirmation with Yes.
  platform.AnswerChoice(1000002);
  platform.AnswerMessage(TModalResult::Yes);
  EXPECT_TRUE(dati->Delete());
  EXPECT_EQ(platform.calls()[0].text, Q("del 2"));
  // Both the stored values and the taxpayer entry of the deleted declaration are gone.
  EXPECT_EQ(Count(Q("SELECT COUNT(*) FROM tfis_datifiscali WHERE iafiid = %1").arg(afi)), 0);
  EXPECT_EQ(Count(Q("SELECT COUNT(*) FROM tafi_anafiscale WHERE iafiid = %1").arg(afi)), 0);
  // The remaining declaration becomes the current one.
  EXPECT_EQ(dati->CurrentDeclarationId(), 1000001);
  EXPECT_EQ(dati->CurrentFiscalCode(), kSchool);
  EXPECT_FALSE(dati->Modified());

  auto other = Fresh();
  ASSERT_TRUE(other->EnterDeclaration(0));
  // Filters are lifted so that leftovers of any taxpayer would be counted.
  for (TClientDataSet* ds :
       {&other->cdsQuadroIK, &other->cdsQuadroIR, &other->cdsQuadroIRVar, &other->cdsQuadroIS}) {
    ds->SetFiltered(false);
    EXPECT_EQ(ds->RecordCount(), 0);
  }
  EXPECT_EQ(other->cdsFrontespizio.RecordCount(), 1);
}

// DeleteDeclaration takes the id and shows no dialog. Deleting the only declaration clears the
// current id, taxpayer and code, and removes its stored values, the IK value included.
TEST_P(TDeclarationLifecycle, DeletingTheLastDeclarationLeavesNoneCurrent) {
  ASSERT_EQ(NewDeclaration(kSchool), 1000001);
  dati->cdsQuadroIK.Edit();
  Fld(dati->cdsQuadroIK, "FIKVALIRAP1").SetAsCurrency(Currency::FromUnits(1));
  dati->cdsQuadroIK.Post();
  dati->DeleteDeclaration(1000001);
  EXPECT_TRUE(dati->NoDeclaration());
  EXPECT_EQ(dati->CurrentDeclarationId(), 0);
  EXPECT_EQ(dati->CurrentTaxpayerId(), 0);
  EXPECT_TRUE(dati->CurrentFiscalCode().isEmpty());
  EXPECT_EQ(StoredRows(), 0);
  // A new declaration starts from the school's code again.
  platform.clear();
  // Ids come from a persistent counter, not from the highest remaining id. With no declarations
  // left, the next one still gets 1000002.
  EXPECT_EQ(NewDeclaration(kSchool), 1000002) << "the deleted declaration's id is never given again";
  // With no declaration left, New proposes the school's code again.
  EXPECT_EQ(platform.calls()[0].proposal, kSchool);
}

TEST_P(TDeclarationLifecycle, FailedSaveWritesNothingKeepsTheChangesAndTheRetryStoresThem) {
  ASSERT_EQ(NewDeclaration(kSchool), 1000001);
  // A statement the database refuses while the IK page is written. The
  // trigger's body holds more than one statement, which the program's query
  // object refuses on purpose: the driver runs it directly.
  const QStringList ddl =
      IsSQLite()
          ? QStringList{Q("CREATE TRIGGER guasto BEFORE INSERT ON tfis_datifiscali WHEN NEW.sfisfieldname = "
                          "'FIKVALIRAP9' BEGIN SELECT RAISE(ABORT, 'guasto simulato'); END")}
          : QStringList{Q("CREATE FUNCTION guasto() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF "
                          "NEW.sfisfieldname = 'FIKVALIRAP9' THEN RAISE EXCEPTION 'guasto simulato'; END IF; "
                          "RETURN NEW; END $$"),
                        Q("CREATE TRIGGER guasto BEFORE INSERT ON tfis_datifiscali FOR EACH ROW EXECUTE "
                          "FUNCTION guasto()")};
  for (const QString& sql : ddl) {
    // A raw QSqlQuery on the driver, bypassing TZurQuery.
    QSqlQuery q(Conn().Database());
    ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
  }
  dati->cdsFrontespizio.Edit();
  Fld(dati->cdsFrontespizio, "SIRAPSTATO").SetAsString(Q("1"));
  dati->cdsQuadroIK.Edit();
  Fld(dati->cdsQuadroIK, "FIKVALIRAP9").SetAsCurrency(Currency::FromUnits(9));
  try {
    dati->SaveAll(true);
    // Reached only if SaveAll returned normally. FAIL also ends the test there.
    FAIL() << "the refused statement must reach the caller";
  } catch (const EZurError& e) {
    EXPECT_TRUE(e.message().contains(Q("guasto simulato"))) << e.message().toStdString();
  }
  // The module stays modified, so the user's changes are still pending after the error.
  EXPECT_TRUE(dati->Modified());
  EXPECT_EQ(platform.waitCursorDepth(), 0);
  {
    auto other = Fresh();
    ASSERT_TRUE(other->EnterDeclaration(0));
    // The cover page was written before the failing IK value and is still absent: the save is
    // rolled back as a whole.
    EXPECT_TRUE(Fld(other->cdsFrontespizio, "SIRAPSTATO").AsString().isEmpty())
        << "one page of a failed save";
    EXPECT_TRUE(other->cdsQuadroIK.IsEmpty());
  }
  // The in-memory edits of both pages survive the failed save.
  EXPECT_EQ(Fld(dati->cdsFrontespizio, "SIRAPSTATO").AsString(), Q("1"));
  EXPECT_EQ(Fld(dati->cdsQuadroIK, "FIKVALIRAP9").AsCurrency(), Currency::FromUnits(9));

  QSqlQuery drop(Conn().Database());
  ASSERT_TRUE(
      drop.exec(IsSQLite() ? Q("DROP TRIGGER guasto") : Q("DROP TRIGGER guasto ON tfis_datifiscali")));
  // The retry stores both the cover-page change and the IK value.
  dati->SaveAll(false);
  EXPECT_FALSE(dati->Modified());
  auto other = Fresh();
  ASSERT_TRUE(other->EnterDeclaration(0));
  EXPECT_EQ(Fld(other->cdsFrontespizio, "SIRAPSTATO").AsString(), Q("1"));
  ASSERT_EQ(other->cdsQuadroIK.RecordCount(), 1);
  EXPECT_EQ(Fld(other->cdsQuadroIK, "FIKVALIRAP9").AsCurrency(), Currency::FromUnits(9));
}

// Two workstations on one database, each with its own module: a save over
// a declaration the other saved or deleted since it loaded is refused with
// nothing written and its edits kept; a code the other created meanwhile is
// a duplicate; opening another declaration keeps unsaved work flagged.
TEST_P(TDeclarationLifecycle, TwoWorkstationsNeverOverwriteEachOther) {
  ASSERT_EQ(NewDeclaration(kSchool), 1000001);
  ASSERT_EQ(NewDeclaration(kOther), 1000002);
  // The number of progress reports before the second module loads.
  const qsizetype reported = platform.progress().size();
  auto b = Fresh();
  // Loading tells the wait window how far it has got, ending at the total:
  // the declarations, whose list entries are all that start-up reads.
  ASSERT_GT(platform.progress().size(), reported);
  // Loading reports progress up to the number of declarations: two here, so the last report is
  // "2/2".
  EXPECT_EQ(platform.progress().last(), Q("2/2"));
  ASSERT_TRUE(b->EnterDeclaration(1000001));
  ASSERT_TRUE(dati->EnterDeclaration(1000001));

  dati->cdsQuadroIK.Edit();
  Fld(dati->cdsQuadroIK, "FIKVALIRAP1").SetAsCurrency(Currency::FromUnits(11));
  // Workstation A saves first, so B's copy of the declaration is now out of date.
  dati->SaveAll(false);
  b->cdsQuadroIK.Edit();
  Fld(b->cdsQuadroIK, "FIKVALIRAP2").SetAsCurrency(Currency::FromUnits(22));
  b->SetModified(true);
  try {
    // B's save is refused: the message names the code, and nothing of B's edit reaches the
    // database.
    b->SaveAll(false);
    FAIL() << "an edit of the other workstation would have been overwritten";
  } catch (const EZurError& e) {
    EXPECT_TRUE(
        e.message().startsWith(Q("Salvataggio non eseguito: la dichiarazione con C.F. 97123450583 è stata "
                                 "modificata da un'altra postazione")))
        << e.message().toStdString();
  }
  EXPECT_TRUE(b->Modified());
  EXPECT_EQ(Fld(b->cdsQuadroIK, "FIKVALIRAP2").AsCurrency(), Currency::FromUnits(22)) << "the edit stays";
  {
    auto check = Fresh();
    check->EnterDeclaration(1000001);
    // A's value is in the database, and B's refused edit is not.
    EXPECT_EQ(Fld(check->cdsQuadroIK, "FIKVALIRAP1").AsCurrency(), Currency::FromUnits(11));
    EXPECT_TRUE(Fld(check->cdsQuadroIK, "FIKVALIRAP2").IsNull());
  }

  // Opening another declaration does not forget the unsaved edit.
  ASSERT_TRUE(b->EnterDeclaration(1000002));
  EXPECT_TRUE(b->Modified());

  // A code the other workstation created after this one loaded.
  platform.AnswerInput(Q("VRDLGU70A01F205R"));
  // A creates a code after B loaded, so that cover page is absent from B's datasets.
  ASSERT_EQ(dati->New(), 1000003);
  const int covers = b->cdsFrontespizio.RecordCount();
  const int pending = b->cdsFrontespizio.ChangeCount();
  const qint64 rows = StoredRows();
  platform.clear();
  platform.AnswerInput(Q("vrdlgu70a01f205r"));
  // B still refuses the code, typed in lower case, so the duplicate check reads the database and
  // not only B's loaded cover pages.
  EXPECT_EQ(b->New(), -1);
  EXPECT_EQ(platform.messages(),
            QStringList{Q("Impossibile procedere: dichiarazione con C.F. vrdlgu70a01f205r già creata!")});
  b->cdsFrontespizio.SetFiltered(false);
  // B's cover pages and pending changes are unchanged, and no stored row was added.
  EXPECT_EQ(b->cdsFrontespizio.RecordCount(), covers);
  EXPECT_EQ(b->cdsFrontespizio.ChangeCount(), pending);
  EXPECT_EQ(StoredRows(), rows);

  // A declaration the other workstation deleted.
  auto c = Fresh();
  ASSERT_TRUE(c->EnterDeclaration(1000002));
  // A deletes the declaration that C still has loaded.
  dati->DeleteDeclaration(1000002);
  c->cdsQuadroIS.Edit();
  Fld(c->cdsQuadroIS, "SIS22_1").SetAsString(Q("A"));
  try {
    c->SaveAll(false);
    FAIL() << "a deleted declaration came back";
  } catch (const EZurError& e) {
    EXPECT_TRUE(e.message().contains(Q("è stata eliminata da un'altra postazione")))
        << e.message().toStdString();
  }
  // The refused save did not bring the declaration back into the registry.
  EXPECT_EQ(Count(Q("SELECT COUNT(*) FROM tzur_dichiarazioni WHERE iirapid = 1000002")), 0);
}

// A declaration deleted by one workstation while another still has it
// loaded: the id is never given to the next declaration, the stale save is
// refused with nothing written, and no later deletion or restart brings an
// id back. The stale workstation works on a connection of its own, as
// another program run would.
TEST_P(TDeclarationLifecycle, ADeletedDeclarationsIdIsNeverGivenAgain) {
  ASSERT_EQ(NewDeclaration(kSchool), 1000001);
  ASSERT_EQ(NewDeclaration(kOther), 1000002);
  // A database made before the counter of ids existed gets it, above every
  // id in use, the first time a workstation loads it.
  QSqlQuery(Conn().Database()).exec(Q("DROP TABLE tzur_contatori"));
  dati = Fresh();
  // Loading recreates the counter at the highest id in use, 1000002.
  EXPECT_EQ(Count(Q("SELECT ivalore FROM tzur_contatori")), 1000002);

  // The stale workstation gets its own connection and store, loaded before the delete below.
  auto staleConnection = Db().OpenAnother();
  TNymDBCds staleStore(TZurCatalogue::Year, QString::fromLatin1(TZurCatalogue::Program),
                       TZurCatalogue::Month);
  staleStore.SetConnection(staleConnection.get());
  staleStore.SetShowWait(false);
  auto stale = std::make_unique<TdmZurDati>();
  stale->SetStore(&staleStore);
  stale->SetSchoolIdentity(kSchool, kSchoolName);
  ASSERT_TRUE(stale->LoadAll());
  ASSERT_TRUE(stale->EnterDeclaration(1000002));

  dati->DeleteDeclaration(1000002);
  const QString third = Q("VRDLGU70A01F205R");
  const int y = NewDeclaration(third);
  // The only remaining id is 1000001, so a highest-id-plus-one rule would give 1000002. The
  // counter gives 1000003.
  EXPECT_EQ(y, 1000003) << "the deleted declaration's id was given again";
  dati->cdsQuadroIK.Edit();
  Fld(dati->cdsQuadroIK, "FIKVALIRAP1").SetAsCurrency(Currency::FromUnits(5));
  dati->SaveAll(false);
  // Sorted, so the comparison does not depend on the order the database returns rows in.
  const auto storedRows = [this] {
    QStringList rows;
    TZurQuery q(Conn());
    q.SetSQL(
        Q("SELECT iafiid, ifisrigo, sfisfieldname, sfisvalue, ifisvalue, ffisvalue FROM tfis_datifiscali"));
    q.Open();
    for (; !q.Eof(); q.Next()) {
      QStringList row;
      for (int i = 0; i < q.FieldCount(); ++i)
        row << q.Fields(i).AsString();
      rows << row.join(QLatin1Char('|'));
    }
    rows.sort();
    return rows;
  };
  const QStringList before = storedRows();

  stale->cdsFrontespizio.Edit();
  Fld(stale->cdsFrontespizio, "SIRAPTELEFONO").SetAsString(Q("0612345"));
  stale->cdsQuadroIK.Edit();
  Fld(stale->cdsQuadroIK, "FIKVALIRAP2").SetAsCurrency(Currency::FromUnits(99));
  try {
    stale->SaveAll(false);
    ADD_FAILURE() << "the deleted declaration's data was saved";
  } catch (const EZurError& e) {
    EXPECT_TRUE(e.message().contains(Q("C.F. %1 è stata eliminata da un'altra postazione").arg(kOther)))
        << e.message().toStdString();
  }
  // The refused save keeps the stale module's edits pending.
  EXPECT_TRUE(stale->Modified());
  // The stale save changed no stored row, neither the cover-page telephone nor the IK value.
  EXPECT_EQ(storedRows(), before) << "the stale save wrote something";
  {
    auto check = Fresh();
    // The declaration that now holds the next id kept its own data and got nothing from the stale
    // edits.
    ASSERT_TRUE(check->EnterDeclaration(y));
    EXPECT_EQ(Fld(check->cdsFrontespizio, "SIRAPCODFIS").AsString(), third);
    EXPECT_TRUE(Fld(check->cdsFrontespizio, "SIRAPTELEFONO").IsNull());
    EXPECT_EQ(Fld(check->cdsQuadroIK, "FIKVALIRAP1").AsCurrency(), Currency::FromUnits(5));
    EXPECT_TRUE(Fld(check->cdsQuadroIK, "FIKVALIRAP2").IsNull());
  }

  // A registry row that names another fiscal code under the id loaded (an
  // older program that gave the id again) is not the declaration loaded.
  auto b = Fresh();
  ASSERT_TRUE(b->EnterDeclaration(1000001));
  TZurQuery replace(Conn());
  // The registry row under the loaded id now names another code. The save checks the code as well
  // as the id, so it treats this as a deleted declaration.
  replace.SetSQL(Q("UPDATE tzur_dichiarazioni SET scodfiscale = 'ALTRO' WHERE iirapid = 1000001"));
  replace.ExecSQL();
  b->cdsQuadroIK.Edit();
  Fld(b->cdsQuadroIK, "FIKVALIRAP3").SetAsCurrency(Currency::FromUnits(3));
  EXPECT_THROW(
      try { b->SaveAll(false); } catch (const EZurError& e) {
        EXPECT_TRUE(e.message().contains(Q("è stata eliminata da un'altra postazione")))
            << e.message().toStdString();
        throw;
      },
      EZurError);
  EXPECT_EQ(storedRows(), before);

  // Deleting the highest id, then starting again on a new connection: the
  // next declaration still gets a new id.
  dati->DeleteDeclaration(y);
  stale.reset();
  b.reset();
  dati.reset();
  auto restarted = Db().OpenAnother();
  store->SetConnection(restarted.get());
  dati = Fresh();
  // 1000004 shows the counter's value was kept in the database across the restart, not rebuilt
  // from the highest remaining id.
  EXPECT_EQ(NewDeclaration(third), 1000004);
  // Both are released here, while the new connection they point to is still alive at the end of
  // this scope.
  dati.reset();
  store.reset();
}

// Another workstation holding the database, the whole of it (SQLite) or the
// registry's table or one of its rows (PostgreSQL): the save waits no longer
// than the busy wait, fails with a message the clerk can act on, writes
// nothing and keeps the edits; once the lock is released it goes through.
TEST_P(TDeclarationLifecycle, ASaveWhileAnotherWorkstationHoldsTheDatabaseIsNamedAndRetried) {
  ASSERT_EQ(NewDeclaration(kSchool), 1000001);
  // Limits how long a save waits for a lock, so each blocked round fails within about 300 ms.
  Conn().SetBusyTimeoutMs(300);
  auto holder = Db().OpenAnother();
  const auto exec = [&holder](const QString& sql) {
    QSqlQuery q(holder->Database());
    ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
  };
  // SQLite locks the whole database with one statement. PostgreSQL tries a table lock, then row
  // locks, each inside the transaction opened below.
  const QStringList locks = IsSQLite() ? QStringList{Q("BEGIN EXCLUSIVE")}
                                       : QStringList{Q("LOCK TABLE tzur_dichiarazioni IN EXCLUSIVE MODE"),
                                                     Q("SELECT * FROM tzur_dichiarazioni FOR UPDATE")};
  int value = 0;
  for (const QString& lock : locks) {
    SCOPED_TRACE(lock.toStdString());
    const qint64 rows = StoredRows();
    // A new value each round, so the retried save must store this round's value: round 1 stores 1,
    // round 2 stores 2.
    ++value;
    dati->cdsQuadroIK.Edit();
    Fld(dati->cdsQuadroIK, "FIKVALIRAP1").SetAsCurrency(Currency::FromUnits(value));
    if (!IsSQLite()) exec(Q("BEGIN"));
    exec(lock);
    try {
      dati->SaveAll(false);
      ADD_FAILURE() << "saved over another workstation's lock";
    } catch (const EZurError& e) {
      EXPECT_TRUE(e.message().startsWith(Q("La banca dati è occupata da un'altra postazione: riprovare tra "
                                           "qualche istante.\n")))
          << e.message().toStdString();
    }
    // Ending the holder's transaction releases its lock before the retry.
    exec(Q("ROLLBACK"));
    EXPECT_TRUE(dati->Modified());
    EXPECT_EQ(Fld(dati->cdsQuadroIK, "FIKVALIRAP1").AsCurrency(), Currency::FromUnits(value))
        << "the edit stays";
    // The busy save wrote no stored row.
    EXPECT_EQ(StoredRows(), rows) << "a busy save wrote something";
    dati->SaveAll(false);
    EXPECT_FALSE(dati->Modified());
    auto check = Fresh();
    ASSERT_TRUE(check->EnterDeclaration(1000001));
    EXPECT_EQ(Fld(check->cdsQuadroIK, "FIKVALIRAP1").AsCurrency(), Currency::FromUnits(value));
  }
}

// A save of all five pages and a delete, each failing at every statement
// that writes a stored value in turn: every failure leaves the database as
// it was and the changes pending, and the first save that gets through
// stores them all.
TEST_P(TDeclarationLifecycle, AFailureAtAnyStatementOfASaveOrADeleteWritesNothing) {
  ASSERT_EQ(NewDeclaration(kSchool), 1000001);
  const auto exec = [this](const QString& sql) {
    QSqlQuery q(Conn().Database());
    ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString() << sql.toStdString();
  };
  // Counts every row written to or deleted from the stored-values table, so the triggers can fail
  // at the k-th one.
  exec(Q("CREATE TABLE zur_conta (n INTEGER NOT NULL)"));
  exec(Q("INSERT INTO zur_conta (n) VALUES (0)"));
  // Resets the count and recreates the INSERT and DELETE triggers around a shared count. With k=3,
  // the first two row statements pass and the third raises.
  const auto failAt = [&](int k) {
    exec(Q("UPDATE zur_conta SET n = 0"));
    for (const char* event : {"INSERT", "DELETE"}) {
      if (IsSQLite()) {
        exec(Q("DROP TRIGGER IF EXISTS guasto_%1").arg(Q(event)));
        exec(Q("CREATE TRIGGER guasto_%1 BEFORE %1 ON tfis_datifiscali FOR EACH ROW BEGIN UPDATE zur_conta "
               "SET "
               "n = n + 1; SELECT RAISE(ABORT, 'guasto simulato') WHERE (SELECT n FROM zur_conta) = %2; END")
                 .arg(Q(event))
                 .arg(k));
      } else {
        exec(Q("DROP TRIGGER IF EXISTS guasto_%1 ON tfis_datifiscali").arg(Q(event)));
        exec(Q("CREATE OR REPLACE FUNCTION guasto() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN UPDATE "
               "zur_conta "
               "SET n = n + 1; IF (SELECT n FROM zur_conta) = %1 THEN RAISE EXCEPTION 'guasto simulato'; END "
               "IF; "
               "IF TG_OP = 'DELETE' THEN RETURN OLD; END IF; RETURN NEW; END $$")
                 .arg(k));
        exec(
            Q("CREATE TRIGGER guasto_%1 BEFORE %1 ON tfis_datifiscali FOR EACH ROW EXECUTE FUNCTION guasto()")
                .arg(Q(event)));
      }
    }
  };
  // Rows ordered by dataset, row and field name, so two dumps compare equal only when the table is
  // unchanged.
  const auto dump = [this] {
    TZurQuery q(Conn());
    q.SetSQL(
        Q("SELECT icdsid, ifisrigo, sfisfieldname, ifisvalue, ffisvalue, sfisvalue FROM tfis_datifiscali "
          "ORDER BY icdsid, ifisrigo, sfisfieldname"));
    q.Open();
    QStringList rows;
    for (; !q.Eof(); q.Next())
      rows << q.Fields(1).AsString() + q.Fields(2).AsString() + q.Fields(3).AsString() +
                  q.Fields(4).AsString() + q.Fields(5).AsString();
    return rows;
  };
  // Every page changed, a regional row added.
  dati->cdsFrontespizio.Edit();
  Fld(dati->cdsFrontespizio, "SIRAPCOMUNESL").SetAsString(Q("ROMA"));
  dati->cdsQuadroIK.Edit();
  Fld(dati->cdsQuadroIK, "FIKVALIRAP1").SetAsCurrency(Currency::FromUnits(5));
  dati->cdsQuadroIR.Edit();
  Fld(dati->cdsQuadroIR, "FIRBASEIMP01").SetAsCurrency(Currency::FromUnits(6));
  dati->cdsQuadroIRVar.Append();
  Fld(dati->cdsQuadroIRVar, "SIRCODREGIONE").SetAsString(Q("08"));
  dati->cdsQuadroIS.Edit();
  Fld(dati->cdsQuadroIS, "SIS22_1").SetAsString(Q("A"));
  // Every page now has a change, and the module is flagged modified.
  dati->SetModified(true);

  // First the save pass, then the delete pass, each run through every failure point.
  for (const bool deleting : {false, true}) {
    int k = 1;
    for (;; ++k) {
      // Bounds the loop in case every attempt keeps failing.
      ASSERT_LT(k, 200);
      SCOPED_TRACE(k);
      failAt(k);
      const QStringList before = dump();
      try {
        if (deleting)
          dati->DeleteDeclaration(1000001);
        else
          dati->SaveAll(false);
        // Success means k now exceeds the number of row statements the operation runs.
        break;
      } catch (const EZurError& e) {
        EXPECT_TRUE(e.message().contains(Q("guasto simulato"))) << e.message().toStdString();
        // A failure at any statement leaves the table exactly as it was before the attempt.
        EXPECT_EQ(dump(), before);
        EXPECT_TRUE(dati->Modified());
      }
    }
    // More than five statements, so the failure points covered every page and not only the first.
    EXPECT_GT(k, 5) << "the failures did not reach every page";
    EXPECT_FALSE(dati->Modified());
    if (!deleting) {
      auto other = Fresh();
      ASSERT_TRUE(other->EnterDeclaration(0));
      EXPECT_EQ(Fld(other->cdsFrontespizio, "SIRAPCOMUNESL").AsString(), Q("ROMA"));
      EXPECT_EQ(Fld(other->cdsQuadroIK, "FIKVALIRAP1").AsCurrency(), Currency::FromUnits(5));
      EXPECT_EQ(other->cdsQuadroIRVar.RecordCount(), 1);
      EXPECT_EQ(Fld(other->cdsQuadroIS, "SIS22_1").AsString(), Q("A"));
    }
  }
  // The delete that finally got through removed every stored row.
  EXPECT_EQ(StoredRows(), 0) << "the delete got through whole";
}

// Runs every test of the fixture once per engine.
ZUR_INSTANTIATE_ENGINES(TDeclarationLifecycle);

// Whatever the field accepts, both engines store: a code longer than a real
// fiscal code must not be refused by one server and kept by the other.
// The code is copied into every dataset, the regional rows' field of 20
// characters included: a code longer than that is refused rather than cut,
// so is a code of the field's width that is not a fiscal code, and a
// person's code is stored alike on both engines.
TEST_P(TDeclarationLifecycle, LongFiscalCodeIsStoredAlikeOnBothEnginesOrRefused) {
  // A 30-character code and a 20-character one, the regional field's width, are both refused, and
  // no taxpayer entry is created. A valid person's code is then stored unchanged, as another run
  // and the registry both show.
  EXPECT_EQ(NewDeclaration(Q("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123")), -1);
  EXPECT_EQ(NewDeclaration(Q("ABCDEFGHIJKLMNOPQRST")), -1);
  EXPECT_EQ(Count(Q("SELECT COUNT(*) FROM tafi_anafiscale")), 0);
  const QString code = Q("RSSMRA80A01H501U");
  ASSERT_EQ(NewDeclaration(code), 1000001);
  auto other = Fresh();
  EXPECT_EQ(Fld(other->cdsFrontespizio, "SIRAPCODFIS").AsString(), code);
  EXPECT_EQ(Count(Q("SELECT COUNT(*) FROM tafi_anafiscale WHERE saficodfiscale = 'RSSMRA80A01H501U'")), 1);
}
