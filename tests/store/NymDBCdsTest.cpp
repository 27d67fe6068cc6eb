/*
 * Tests how the store saves and loads datasets against each engine the suites are instantiated
 * with. Each test writes a structure row through the shared fixture, loads an empty or stored
 * dataset, changes it, saves it and then checks the raw tables: tfis_datifiscali holds one row per
 * non-empty unmapped field, tafi_anafiscale holds the taxpayer entries, and tcds_struttura holds
 * each structure's row counter. Separate fixtures group the saving, loading, value round-trip and
 * structure tests, and only the saving fixture adds helpers. Most checks compare Dump() of the
 * whole database or Snapshot() of a dataset before and after, so any stray write or lost pending
 * change shows up.
 */
#include "store/NymDBCds.h"

#include "StoreTestSupport.h"
#include "db/VxTransaction.h"
#include "db/ZurConnection.h"
#include "support/ScriptedPlatform.h"

#include <gtest/gtest.h>
#include <limits>

using namespace storetest;

namespace {

// Adds helpers that read the rows table and a structure's counter directly, so saves can be
// checked beside what the store reports.
class TStoreSaveTest : public TStoreFixture {
protected:
  // The condition is pasted after WHERE as raw SQL, so callers build it with arg() from numbers
  // they read back from the dataset.
  qint64 FisRows(const QString& condition) {
    return Scalar(Q("SELECT COUNT(*) FROM tfis_datifiscali WHERE ") + condition);
  }
  // Returns icdsrigo of the named structure row, which is the last row number handed out: with the
  // counter at 41, two new records get 42 and 43 and leave it at 43.
  qint64 Counter(const char* table) {
    TZurQuery q(Conn());
    q.SetSQL(Q("SELECT icdsrigo FROM tcds_struttura WHERE scdsnome = :N"));
    q.ParamByName(Q("N")).SetString(Q(table));
    q.Open();
    return q.Fields(0).AsInteger();
  }
  // Three cover pages saved and loaded back.
  void SaveThreeFronts(TClientDataSet& ds) {
    FrontStructure();
    store->Load(ds, Q("TFRNT_FRONTESPIZIO"));
    AppendFront(ds, "AAAAAA80A01H501R", "Alfa", 1000001);
    AppendFront(ds, "BBBBBB80B01H501Q", "Beta", 1000002);
    AppendFront(ds, "CCCCCC80C01H501N", "Gamma", 1000003);
    store->Save(ds, Q("TFRNT_FRONTESPIZIO"));
    // Reloading makes each test start from what the database holds, with no pending changes and
    // the numbers and entry ids the save assigned.
    store->Load(ds, Q("TFRNT_FRONTESPIZIO"));
  }
};

// These three fixtures add nothing and only give their tests a suite name of their own per engine.
class TStoreLoadTest : public TStoreFixture {};
class TStoreValuesTest : public TStoreFixture {};
class TStoreStructureTest : public TStoreFixture {};

// Counts what reaches the bound controls.
class TCountingLink : public TDataLink {
public:
  // Counts of the link's notifications; the load test expects one DataSetChanged when controls
  // come back and no scroll or record notifications during the load.
  int changed = 0;
  int scrolled = 0;
  int records = 0;

protected:
  void DataSetChanged() override { ++changed; }
  void DataSetScrolled() override { ++scrolled; }
  void RecordChanged(TField*) override { ++records; }
};

} // namespace

// --- saving: row numbers, taxpayer entries, emptied fields -----------------------------

TEST_P(TStoreSaveTest, NewRecordsGetTheNumbersAfterTheCounterAndTheDatasetShowsThem) {
  FrontStructure();
  // Moving the counter off its start makes it visible that new numbers continue from it and are
  // not counted from one.
  Exec(Q("UPDATE tcds_struttura SET icdsrigo = 41"));
  TClientDataSet ds;
  store->Load(ds, Q("TFRNT_FRONTESPIZIO"));
  AppendFront(ds, "AAAAAA80A01H501R", "Alfa", 1000001);
  AppendFront(ds, "BBBBBB80B01H501Q", "Beta", 1000002);
  store->Save(ds, Q("TFRNT_FRONTESPIZIO"));

  EXPECT_EQ(ds.ChangeCount(), 0);
  ASSERT_TRUE(ds.Locate(Q("SIRAPDENOM"), Q("Alfa")));
  EXPECT_EQ(ds.FieldByName(Q("IFISRIGO")).AsInteger(), 42);
  const qint64 alfaAfi = ds.FieldByName(Q("IAFIID")).AsInteger();
  ASSERT_TRUE(ds.Locate(Q("SIRAPDENOM"), Q("Beta")));
  EXPECT_EQ(ds.FieldByName(Q("IFISRIGO")).AsInteger(), 43);
  EXPECT_GT(alfaAfi, 0);
  EXPECT_NE(ds.FieldByName(Q("IAFIID")).AsInteger(), alfaAfi);
  EXPECT_EQ(Counter("TFRNT_FRONTESPIZIO"), 43);
  // The count limited to Alfa's entry equals the count of all rows numbered 42, so every row of
  // that record carries its entry id.
  EXPECT_EQ(FisRows(Q("ifisrigo = 42 AND iafiid = %1").arg(alfaAfi)), FisRows(Q("ifisrigo = 42")));
  // Mapped single fields live in the taxpayer entry, not in the rows.
  EXPECT_EQ(FisRows(Q("sfisfieldname IN ('SIRAPCODFIS', 'SIRAPDENOM', 'IAFIID', 'IFISRIGO')")), 0);
  // The surname is not mapped, so each of the two records keeps its own row for it.
  EXPECT_EQ(FisRows(Q("sfisfieldname = 'SIRAPCOGNOME'")), 2);
}

TEST_P(TStoreSaveTest, ModifiedRecordKeepsItsRowNumber) {
  TClientDataSet ds;
  SaveThreeFronts(ds);
  // A modification must not take a new number, so the counter is compared after the save.
  const qint64 counter = Counter("TFRNT_FRONTESPIZIO");
  ASSERT_TRUE(ds.Locate(Q("SIRAPDENOM"), Q("Beta")));
  const int row = ds.FieldByName(Q("IFISRIGO")).AsInteger();
  const int afi = ds.FieldByName(Q("IAFIID")).AsInteger();
  ds.Edit();
  ds.FieldByName(Q("FIRAPIMPORTO")).SetAsCurrency(Currency::FromCents(-99));
  ds.FieldByName(Q("SIRAPNOME")).SetAsString(Q("Luigi"));
  ds.Post();
  store->Save(ds, Q("TFRNT_FRONTESPIZIO"));

  EXPECT_EQ(Counter("TFRNT_FRONTESPIZIO"), counter);
  TClientDataSet again;
  store->Load(again, Q("TFRNT_FRONTESPIZIO"));
  EXPECT_EQ(again.RecordCount(), 3);
  ASSERT_TRUE(again.Locate(Q("IFISRIGO"), row));
  EXPECT_EQ(again.FieldByName(Q("SIRAPDENOM")).AsString(), Q("Beta"));
  EXPECT_EQ(again.FieldByName(Q("IAFIID")).AsInteger(), afi);
  EXPECT_EQ(again.FieldByName(Q("FIRAPIMPORTO")).AsCurrency(), Currency::FromCents(-99));
  EXPECT_EQ(again.FieldByName(Q("SIRAPNOME")).AsString(), Q("Luigi"));
  EXPECT_EQ(again.FieldByName(Q("IIRAPID")).AsInteger(), 1000002);
  // One row per field, not a second copy beside the first.
  EXPECT_EQ(FisRows(Q("ifisrigo = %1 AND sfisfieldname = 'SIRAPNOME'").arg(row)), 1);
}

TEST_P(TStoreSaveTest, FieldsSetBackToEmptyOrZeroLoseTheirRowsAndLoadAsNull) {
  TClientDataSet ds;
  SaveThreeFronts(ds);
  ASSERT_TRUE(ds.Locate(Q("SIRAPDENOM"), Q("Alfa")));
  const int row = ds.FieldByName(Q("IFISRIGO")).AsInteger();
  ds.Edit();
  // An empty string, a zero amount and a zero integer all count as empty: their rows go away and
  // the fields load as null, not as empty or zero.
  ds.FieldByName(Q("SIRAPNOME")).SetAsString(Q(""));
  ds.FieldByName(Q("FIRAPIMPORTO")).SetAsCurrency(Currency());
  ds.FieldByName(Q("IIRAPID")).SetAsInteger(0);
  ds.Post();
  store->Save(ds, Q("TFRNT_FRONTESPIZIO"));

  EXPECT_EQ(
      FisRows(Q("ifisrigo = %1 AND sfisfieldname IN ('SIRAPNOME', 'FIRAPIMPORTO', 'IIRAPID')").arg(row)), 0);
  TClientDataSet again;
  store->Load(again, Q("TFRNT_FRONTESPIZIO"));
  ASSERT_TRUE(again.Locate(Q("IFISRIGO"), row));
  EXPECT_TRUE(again.FieldByName(Q("SIRAPNOME")).IsNull());
  EXPECT_TRUE(again.FieldByName(Q("FIRAPIMPORTO")).IsNull());
  EXPECT_TRUE(again.FieldByName(Q("IIRAPID")).IsNull());
  // A field left alone keeps its row and its value.
  EXPECT_EQ(again.FieldByName(Q("SIRAPCOGNOME")).AsString(), Q("Rossi"));
}

TEST_P(TStoreSaveTest, DeletingARecordThatOwnsItsTaxpayerEntryDeletesTheEntryToo) {
  TClientDataSet ds;
  SaveThreeFronts(ds);
  ASSERT_TRUE(ds.Locate(Q("SIRAPDENOM"), Q("Beta")));
  const int row = ds.FieldByName(Q("IFISRIGO")).AsInteger();
  const int afi = ds.FieldByName(Q("IAFIID")).AsInteger();
  // The cover page created Beta's entry, so deleting the record deletes it: three entries become
  // two.
  ds.Delete();
  store->Save(ds, Q("TFRNT_FRONTESPIZIO"));

  EXPECT_EQ(FisRows(Q("ifisrigo = %1").arg(row)), 0);
  EXPECT_EQ(Scalar(Q("SELECT COUNT(*) FROM tafi_anafiscale WHERE iafiid = %1").arg(afi)), 0);
  EXPECT_EQ(Scalar(Q("SELECT COUNT(*) FROM tafi_anafiscale")), 2);
  TClientDataSet again;
  store->Load(again, Q("TFRNT_FRONTESPIZIO"));
  EXPECT_EQ(again.RecordCount(), 2);
  EXPECT_FALSE(again.Locate(Q("SIRAPDENOM"), Q("Beta")));
}

TEST_P(TStoreSaveTest, DeletingARecordThatSharesItsTaxpayerEntryKeepsTheEntry) {
  TClientDataSet front;
  SaveThreeFronts(front);
  // The section record below uses Alfa's fiscal code, so it shares Alfa's entry instead of owning
  // one, and deleting it must leave the entry count unchanged.
  QuadroStructure();
  TClientDataSet ik;
  store->Load(ik, Q("TQIK_QUADROIK"));
  ik.Append();
  ik.FieldByName(Q("SIRAPCODFIS")).SetAsString(Q("AAAAAA80A01H501R"));
  ik.FieldByName(Q("IIKNUM")).SetAsInteger(7);
  ik.Post();
  store->Save(ik, Q("TQIK_QUADROIK"));
  const qint64 entries = Scalar(Q("SELECT COUNT(*) FROM tafi_anafiscale"));

  ik.First();
  ik.Delete();
  store->Save(ik, Q("TQIK_QUADROIK"));
  EXPECT_EQ(Scalar(Q("SELECT COUNT(*) FROM tafi_anafiscale")), entries);
  // The record's own field rows are deleted even though its entry stays.
  EXPECT_EQ(FisRows(Q("sfisfieldname = 'IIKNUM'")), 0);
}

TEST_P(TStoreSaveTest, NewRecordWithoutTheAnagraficaFlagReusesTheEntryOfItsFiscalCode) {
  TClientDataSet front;
  SaveThreeFronts(front);
  ASSERT_TRUE(front.Locate(Q("SIRAPCODFIS"), Q("BBBBBB80B01H501Q")));
  const int betaAfi = front.FieldByName(Q("IAFIID")).AsInteger();
  QuadroStructure();
  const qint64 entries = Scalar(Q("SELECT COUNT(*) FROM tafi_anafiscale"));

  TClientDataSet ik;
  store->Load(ik, Q("TQIK_QUADROIK"));
  ik.Append();
  // Fiscal codes are matched without regard to case.
  ik.FieldByName(Q("SIRAPCODFIS")).SetAsString(Q("bbbbbb80b01h501q"));
  ik.FieldByName(Q("FIKVAL")).SetAsCurrency(Currency::FromCents(500));
  ik.Post();
  ik.Append();
  // An unknown fiscal code, so a new entry is created for it.
  ik.FieldByName(Q("SIRAPCODFIS")).SetAsString(Q("ZZZZZZ80A01H501C"));
  ik.Post();
  store->Save(ik, Q("TQIK_QUADROIK"));

  // The amount picks out the first appended record, whose lowercase code matched Beta's entry.
  ASSERT_TRUE(ik.Locate(Q("FIKVAL"), QVariant::fromValue(Currency::FromCents(500))));
  EXPECT_EQ(ik.FieldByName(Q("IAFIID")).AsInteger(), betaAfi);
  // An unknown code gets an entry of its own; the read-only map leaves it
  // without a fiscal code.
  EXPECT_EQ(Scalar(Q("SELECT COUNT(*) FROM tafi_anafiscale")), entries + 1);
  // Exactly one entry carries Beta's code, so the lowercase match did not create a second entry.
  EXPECT_EQ(Scalar(Q("SELECT COUNT(*) FROM tafi_anafiscale WHERE saficodfiscale = 'BBBBBB80B01H501Q'")), 1);

  // The fiscal code of a section comes back from the shared entry.
  TClientDataSet again;
  store->Load(again, Q("TQIK_QUADROIK"));
  ASSERT_TRUE(again.Locate(Q("IAFIID"), betaAfi));
  EXPECT_EQ(again.FieldByName(Q("SIRAPCODFIS")).AsString(), Q("BBBBBB80B01H501Q"));
  EXPECT_EQ(again.FieldByName(Q("FIKVAL")).AsCurrency(), Currency::FromCents(500));
}

TEST_P(TStoreSaveTest, EntriesOfAnotherPeriodAreNotReused) {
  TClientDataSet front;
  SaveThreeFronts(front);
  QuadroStructure();
  TClientDataSet ik;
  // Loaded and saved under 2025, month 0, a different period from the one the fronts were saved
  // in; the code matches but the entry is not shared.
  store->Load(ik, Q("TQIK_QUADROIK"), 2025, 0);
  ik.Append();
  ik.FieldByName(Q("SIRAPCODFIS")).SetAsString(Q("AAAAAA80A01H501R"));
  ik.Post();
  store->Save(ik, Q("TQIK_QUADROIK"), 2025, 0);
  ASSERT_TRUE(front.Locate(Q("SIRAPCODFIS"), Q("AAAAAA80A01H501R")));
  EXPECT_NE(ik.FieldByName(Q("IAFIID")).AsInteger(), front.FieldByName(Q("IAFIID")).AsInteger());
}

TEST_P(TStoreSaveTest, TaxpayerEntryTakesTheMappedFieldsAndTheGroupText) {
  TClientDataSet ds;
  SaveThreeFronts(ds);
  ASSERT_TRUE(ds.Locate(Q("SIRAPDENOM"), Q("Alfa")));
  const int afi = ds.FieldByName(Q("IAFIID")).AsInteger();
  TZurQuery q(Conn());
  q.SetSQL(
      Q("SELECT saficodfiscale, safidenominazione, safigruppoana FROM tafi_anafiscale WHERE iafiid = :ID"));
  q.ParamByName(Q("ID")).SetInteger(afi);
  q.Open();
  EXPECT_EQ(q.Fields(0).AsString(), Q("AAAAAA80A01H501R"));
  EXPECT_EQ(q.Fields(1).AsString(), Q("Alfa"));
  // The group text joins surname and first name with no separator: Rossi and Mario give
  // RossiMario, and after the edit Rossi and Anna give RossiAnna.
  EXPECT_EQ(q.Fields(2).AsString(), Q("RossiMario"));
  q.Close();

  // A modified record updates the entry with what changed, and the group.
  ds.Edit();
  ds.FieldByName(Q("SIRAPDENOM")).SetAsString(Q("Alfa Due"));
  ds.FieldByName(Q("SIRAPNOME")).SetAsString(Q("Anna"));
  ds.Post();
  store->Save(ds, Q("TFRNT_FRONTESPIZIO"));
  q.Open();
  EXPECT_EQ(q.Fields(0).AsString(), Q("AAAAAA80A01H501R"));
  EXPECT_EQ(q.Fields(1).AsString(), Q("Alfa Due"));
  EXPECT_EQ(q.Fields(2).AsString(), Q("RossiAnna"));
}

TEST_P(TStoreSaveTest, ReadOnlyMapLeavesTheTaxpayerEntryAlone) {
  // The flags are the anagrafica flag and the read-only map flag, the same order WriteStructure
  // takes below; with both set, an entry is created but none of its mapped columns is written.
  Structure("TFRNT_FRONTESPIZIO", kFrontFields, true, true, kFrontMap);
  TClientDataSet ds;
  store->Load(ds, Q("TFRNT_FRONTESPIZIO"));
  AppendFront(ds, "AAAAAA80A01H501R", "Alfa", 1000001);
  store->Save(ds, Q("TFRNT_FRONTESPIZIO"));
  EXPECT_EQ(Scalar(Q("SELECT COUNT(*) FROM tafi_anafiscale WHERE saficodfiscale IS NULL AND "
                     "safidenominazione IS NULL AND safigruppoana IS NULL")),
            1);
}

TEST_P(TStoreSaveTest, AGroupFieldTheDatasetLacksFailsTheSaveAndKeepsItsChanges) {
  // The group part names SMANCANTE, a field the dataset lacks, so the save must fail with that
  // name before anything is written.
  Structure("TFRNT_FRONTESPIZIO", kFrontFields, true, false, "safigruppoana=SIRAPCOGNOME+SMANCANTE");
  TClientDataSet ds;
  store->Load(ds, Q("TFRNT_FRONTESPIZIO"));
  const QStringList before = Dump();
  AppendFront(ds, "AAAAAA80A01H501R", "Alfa", 1000001);
  try {
    store->Save(ds, Q("TFRNT_FRONTESPIZIO"));
    FAIL() << "saved with a group field the dataset lacks";
  } catch (const EZurError& e) {
    EXPECT_TRUE(e.message().contains(Q("SMANCANTE"))) << e.what();
  }
  // The appended record is still pending and still shown, so it can be corrected and saved again.
  EXPECT_EQ(ds.ChangeCount(), 1);
  EXPECT_EQ(ds.RecordCount(), 1);
  EXPECT_EQ(Dump(), before);
}

TEST_P(TStoreSaveTest, ExplicitYearAndMonthKeepTheirOwnRows) {
  // One structure, older than every year used: only the fiscal period differs.
  Structure("TFRNT_FRONTESPIZIO", kFrontFields, true, false, kFrontMap, 2020);
  TClientDataSet ds;
  // Month 5 of 2023; the checks below show that the store's default period and month 4 of the same
  // year see none of it.
  store->Load(ds, Q("TFRNT_FRONTESPIZIO"), 2023, 5);
  AppendFront(ds, "AAAAAA80A01H501R", "Maggio", 1000001);
  store->Save(ds, Q("TFRNT_FRONTESPIZIO"), 2023, 5);

  TClientDataSet other;
  store->Load(other, Q("TFRNT_FRONTESPIZIO"));
  EXPECT_EQ(other.RecordCount(), 0);
  store->Load(other, Q("TFRNT_FRONTESPIZIO"), 2023, 4);
  EXPECT_EQ(other.RecordCount(), 0);
  store->Load(other, Q("TFRNT_FRONTESPIZIO"), 2023, 5);
  ASSERT_EQ(other.RecordCount(), 1);
  EXPECT_EQ(other.FieldByName(Q("SIRAPDENOM")).AsString(), Q("Maggio"));
  // Month -1 still finds the May record of 2023.
  store->Load(other, Q("TFRNT_FRONTESPIZIO"), 2023, -1);
  EXPECT_EQ(other.RecordCount(), 1);
  // The save created exactly one period row for 2023 and month 5.
  EXPECT_EQ(Scalar(Q("SELECT COUNT(*) FROM tcrf_crofiscale WHERE icrfanno = 2023 AND icrfmese = 5")), 1);
  // No structure of its year or older: none to load.
  EXPECT_THROW(store->Load(other, Q("TFRNT_FRONTESPIZIO"), 2019, 0), EZurError);
}

TEST_P(TStoreSaveTest, SaveInsideTheCallersTransactionCommitsAndRollsBackWithIt) {
  FrontStructure();
  TClientDataSet ds;
  store->Load(ds, Q("TFRNT_FRONTESPIZIO"));
  const QStringList before = Dump();
  {
    TVxTransaction t(Conn());
    t.StartTransaction();
    AppendFront(ds, "AAAAAA80A01H501R", "Alfa", 1000001);
    store->Save(ds, Q("TFRNT_FRONTESPIZIO"));
    EXPECT_TRUE(Conn().InTransaction()) << "the store must not end the caller's transaction";
    t.Rollback();
  }
  EXPECT_EQ(Dump(), before);

  // A failing save inside the caller's transaction takes back only itself.
  TVxTransaction t(Conn());
  t.StartTransaction();
  // A row of the caller's own, written inside its transaction before the failing save.
  Exec(Q("INSERT INTO tafi_anafiscale (iafiid, icrfid, saficodfiscale) VALUES "
         "(999, (SELECT icrfid FROM pnym_getcrofiscale('zur', 2024, NULL)), 'CALLER')"));
  ds.Append();
  // An amount a float column cannot hold exactly, which the save refuses, so the failure comes
  // from the store and not from the database.
  ds.FieldByName(Q("FIRAPIMPORTO")).SetAsCurrency(Currency::FromCents(90000000000000001));
  ds.Post();
  EXPECT_THROW(store->Save(ds, Q("TFRNT_FRONTESPIZIO")), EZurError);
  ASSERT_TRUE(Conn().InTransaction());
  // Only the caller's row is there: the failed save took back its own work and left the caller's
  // transaction open.
  EXPECT_EQ(Scalar(Q("SELECT COUNT(*) FROM tafi_anafiscale")), 1);
  t.Commit();
  EXPECT_EQ(Scalar(Q("SELECT COUNT(*) FROM tafi_anafiscale WHERE saficodfiscale = 'CALLER'")), 1);
  EXPECT_EQ(Scalar(Q("SELECT COUNT(*) FROM tfis_datifiscali")), 0);
}

TEST_P(TStoreSaveTest, MissingStructureIsReportedAndThePendingChangesKept) {
  TClientDataSet ds;
  DefineFields(ds, kFrontFields);
  ds.CreateDataSet();
  // Runs once with no pending change and once with one: the missing structure is reported either
  // way, and the change count stays as it was.
  for (int changes : {0, 1}) {
    if (changes) AppendFront(ds, "AAAAAA80A01H501R", "Alfa", 1000001);
    try {
      store->Save(ds, Q("TNON_ESISTE"));
      ADD_FAILURE() << "no structure row, yet no error";
    } catch (const EZurError& e) {
      EXPECT_EQ(e.message(), Q("Impossibile trovare il ClientDataSet (TNON_ESISTE)."));
    }
    EXPECT_EQ(ds.ChangeCount(), changes);
    // The error must not leave a transaction open on the connection.
    EXPECT_FALSE(Conn().InTransaction());
  }
}

TEST_P(TStoreSaveTest, MalformedFieldMapIsRefusedBeforeAnythingIsWritten) {
  FrontStructure();
  TClientDataSet ds;
  store->Load(ds, Q("TFRNT_FRONTESPIZIO"));
  AppendFront(ds, "AAAAAA80A01H501R", "Alfa", 1000001);
  const QStringList before = Dump();
  // A column part that would smuggle SQL into the taxpayer update.
  TZurQuery q(Conn());
  q.SetSQL(Q("UPDATE tcds_struttura SET scdsfieldmap = :M"));
  // The comma would put a second assignment, to iafiid, into the taxpayer update, so both save and
  // load must refuse the map.
  q.ParamByName(Q("M")).SetString(Q("safinome, iafiid=SIRAPNOME"));
  q.ExecSQL();
  EXPECT_THROW(store->Save(ds, Q("TFRNT_FRONTESPIZIO")), EZurError);
  EXPECT_EQ(ds.ChangeCount(), 1);
  EXPECT_FALSE(Conn().InTransaction());
  TClientDataSet other;
  EXPECT_THROW(store->Load(other, Q("TFRNT_FRONTESPIZIO")), EZurError);
  // With the valid map back, the same pending record saves, which shows the refused save kept it.
  q.ParamByName(Q("M")).SetString(Q(kFrontMap));
  q.ExecSQL();
  store->Save(ds, Q("TFRNT_FRONTESPIZIO"));
  EXPECT_NE(Dump(), before);
}

// --- loading ------------------------------------------------------------------------------

TEST_P(TStoreLoadTest, MissingStructureNamesTheTableAndLeavesTheDatasetAlone) {
  TClientDataSet ds;
  DefineFields(ds, kFrontFields);
  ds.CreateDataSet();
  AppendFront(ds, "AAAAAA80A01H501R", "Alfa", 1000001);
  try {
    store->Load(ds, Q("TNON_ESISTE"));
    FAIL() << "no structure row, yet no error";
  } catch (const EZurError& e) {
    EXPECT_EQ(e.message(), Q("Impossibile trovare il ClientDataSet (TNON_ESISTE)."));
  }
  // The failed load leaves the earlier dataset open with its record.
  EXPECT_TRUE(ds.Active());
  EXPECT_EQ(ds.RecordCount(), 1);
}

TEST_P(TStoreLoadTest, ChoosesTheNewestStructureNotNewerThanTheYear) {
  // Structures for 2020, 2023 and 2025; a store for 2024 must take 2023, the newest not after its
  // year.
  Structure("TPROVA", {{"SVECCHIO", TFieldType::String}, {"IFISRIGO", TFieldType::Integer}}, false, false, "",
            2020);
  Structure("TPROVA", {{"SNUOVO", TFieldType::String}, {"IFISRIGO", TFieldType::Integer}}, false, false, "",
            2023);
  Structure("TPROVA", {{"SFUTURO", TFieldType::String}, {"IFISRIGO", TFieldType::Integer}}, false, false, "",
            2025);
  const qint64 noYear =
      Structure("TPROVA", {{"SNESSUNO", TFieldType::String}, {"IFISRIGO", TFieldType::Integer}});
  // A structure with no year, which the 2019 store below takes because every dated one is newer.
  Exec(Q("UPDATE tcds_struttura SET icdsanno = NULL WHERE icdsid = %1").arg(noYear));
  TClientDataSet ds;
  // Table names and program codes are compared without regard to case.
  TNymDBCds upper(2024, Q("Zur"), 0);
  upper.SetConnection(&Conn());
  upper.SetShowWait(false);
  upper.Load(ds, Q("tprova"));
  EXPECT_NE(ds.FindField(Q("SNUOVO")), nullptr);
  // Two fields only: the loaded structure replaces the dataset's fields and is not merged with
  // them.
  EXPECT_EQ(ds.FieldCount(), 2);
  // Within one year the structure of the latest month not after the store's.
  Structure("TPROVA", {{"SGIUGNO", TFieldType::String}, {"IFISRIGO", TFieldType::Integer}}, false, false, "",
            2023, 6);
  // Month 7 of 2023 takes the June structure over the 2023 structure defined earlier.
  TNymDBCds june(2023, Q("zur"), 7);
  june.SetConnection(&Conn());
  june.SetShowWait(false);
  june.Load(ds, Q("TPROVA"));
  EXPECT_NE(ds.FindField(Q("SGIUGNO")), nullptr);
  TNymDBCds old(2019, Q("zur"), 0);
  old.SetConnection(&Conn());
  old.SetShowWait(false);
  old.Load(ds, Q("TPROVA"));
  EXPECT_NE(ds.FindField(Q("SNESSUNO")), nullptr);
}

TEST_P(TStoreLoadTest, LoadsWithHandlersAndControlsOffAndPutsThemBack) {
  FrontStructure();
  {
    TClientDataSet writer;
    store->Load(writer, Q("TFRNT_FRONTESPIZIO"));
    AppendFront(writer, "AAAAAA80A01H501R", "Alfa", 1000001);
    AppendFront(writer, "BBBBBB80B01H501Q", "Beta", 1000002);
    store->Save(writer, Q("TFRNT_FRONTESPIZIO"));
  }
  TClientDataSet ds;
  int handled = 0;
  // Four handlers that each count; the load must fire none of them.
  TDataSetEvents events;
  events.BeforePost = [&](TClientDataSet&) { ++handled; };
  events.OnNewRecord = [&](TClientDataSet&) { ++handled; };
  events.AfterScroll = [&](TClientDataSet&) { ++handled; };
  events.AfterOpen = [&](TClientDataSet&) { ++handled; };
  ds.SetEvents(events);
  TCountingLink link;
  link.SetDataSet(&ds);

  store->Load(ds, Q("TFRNT_FRONTESPIZIO"));
  EXPECT_EQ(handled, 0);
  EXPECT_FALSE(ds.ControlsDisabled());
  EXPECT_EQ(link.scrolled, 0);
  EXPECT_EQ(link.records, 0);
  EXPECT_EQ(link.changed, 1) << "one refresh when the controls come back";
  EXPECT_EQ(ds.RecordCount(), 2);
  EXPECT_EQ(ds.RecNo(), 1);
  EXPECT_EQ(ds.ChangeCount(), 0);
  EXPECT_EQ(ds.UpdateStatus(), TUpdateStatus::usUnmodified);
  // After the load the handlers are back, so this one post fires BeforePost once.
  ds.Edit();
  ds.FieldByName(Q("SIRAPNOME")).SetAsString(Q("Paolo"));
  ds.Post();
  EXPECT_EQ(handled, 1) << "the owner's handlers are back";
}

TEST_P(TStoreLoadTest, WaitWindowAndCursorOnlyWhenAskedAndAlwaysPutBack) {
  FrontStructure();
  // The scripted platform records wait-window calls, cursor depth and message processing for the
  // checks below.
  TScriptedPlatform platform;
  TClientDataSet ds;
  store->Load(ds, Q("TFRNT_FRONTESPIZIO"));
  // Without SetShowWait(true) the load shows no wait window and processes no messages.
  EXPECT_TRUE(platform.calls().empty());
  EXPECT_EQ(platform.processMessagesCount(), 0);

  store->SetShowWait(true);
  store->Load(ds, Q("TFRNT_FRONTESPIZIO"));
  // Exactly one call to show the window and one to hide it, in that order.
  ASSERT_EQ(platform.calls().size(), 2u);
  EXPECT_EQ(platform.calls()[0].text, Q("on"));
  EXPECT_EQ(platform.calls()[1].text, Q("off"));
  EXPECT_EQ(platform.waitCursorDepth(), 0);
  EXPECT_EQ(platform.processMessagesCount(), 1);

  platform.clear();
  // A load that fails still hides the window and restores the cursor.
  EXPECT_THROW(store->Load(ds, Q("TNON_ESISTE")), EZurError);
  ASSERT_EQ(platform.calls().size(), 2u);
  EXPECT_EQ(platform.calls()[1].text, Q("off"));
  EXPECT_EQ(platform.waitCursorDepth(), 0);
}

TEST_P(TStoreLoadTest, KeepsTheFilterAndClearsTheIndexOrder) {
  FrontStructure();
  TClientDataSet ds;
  store->Load(ds, Q("TFRNT_FRONTESPIZIO"));
  AppendFront(ds, "AAAAAA80A01H501R", "Alfa", 1000001);
  AppendFront(ds, "BBBBBB80B01H501Q", "Beta", 1000002);
  store->Save(ds, Q("TFRNT_FRONTESPIZIO"));
  ASSERT_TRUE(ds.Locate(Q("SIRAPDENOM"), Q("Beta")));
  const int betaAfi = ds.FieldByName(Q("IAFIID")).AsInteger();
  // An index order and a filter on Beta's entry are set before reloading; the load keeps the
  // filter but drops the order.
  ds.SetIndexFieldNames(Q("SIRAPDENOM"));
  ds.SetFilter(Q("IAFIID = %1").arg(betaAfi));
  ds.SetFiltered(true);

  store->Load(ds, Q("TFRNT_FRONTESPIZIO"));
  EXPECT_TRUE(ds.Filtered());
  EXPECT_TRUE(ds.IndexFieldNames().isEmpty());
  ASSERT_EQ(ds.RecordCount(), 1);
  EXPECT_EQ(ds.FieldByName(Q("SIRAPDENOM")).AsString(), Q("Beta"));
  ds.SetFiltered(false);
  EXPECT_EQ(ds.RecordCount(), 2);
}

TEST_P(TStoreLoadTest, RecordsComeInRowOrderWithTheirKeys) {
  FrontStructure();
  TClientDataSet ds;
  store->Load(ds, Q("TFRNT_FRONTESPIZIO"));
  // Names run from 0 to 11, so text order (0, 1, 10, 11, 2, …) differs from row order and the
  // checks below tell the two apart.
  for (int i = 0; i < 12; ++i)
    AppendFront(ds, "AAAAAA80A01H501R", QString::number(i).toUtf8().constData(), 1000001 + i);
  store->Save(ds, Q("TFRNT_FRONTESPIZIO"));
  // A modified record is rewritten last but keeps its place by number.
  ds.First();
  ds.Edit();
  ds.FieldByName(Q("SIRAPNOME")).SetAsString(Q("Primo"));
  ds.Post();
  store->Save(ds, Q("TFRNT_FRONTESPIZIO"));

  TClientDataSet again;
  store->Load(again, Q("TFRNT_FRONTESPIZIO"));
  ASSERT_EQ(again.RecordCount(), 12);
  int previous = 0;
  for (again.First(); !again.Eof(); again.Next()) {
    EXPECT_GT(again.FieldByName(Q("IFISRIGO")).AsInteger(), previous);
    previous = again.FieldByName(Q("IFISRIGO")).AsInteger();
    EXPECT_GT(again.FieldByName(Q("IAFIID")).AsInteger(), 0);
  }
  again.First();
  EXPECT_EQ(again.FieldByName(Q("SIRAPNOME")).AsString(), Q("Primo"));
  // The record modified and rewritten last comes first, with name 0 and the new first name,
  // because records follow row numbers.
  EXPECT_EQ(again.FieldByName(Q("SIRAPDENOM")).AsString(), Q("0"));
}

// --- values -----------------------------------------------------------------------------

TEST_P(TStoreValuesTest, EveryKindOfValueComesBackExactly) {
  FrontStructure();
  // Quotes, a semicolon and non-ASCII characters, and in the memo newlines, a tab and text shaped
  // like parameter markers, all of which must come back unchanged.
  const QString quoted = Q("L'Aquila – \"Città\" d'Italia; àèéìòù €");
  const QString memo = Q("prima riga\nseconda riga\t'tab'\r\nterza: :IAFIID ?");
  struct TCase {
    Currency amount;
    double ratio;
    QDate date;
    qint32 id;
  };
  // Edge values per type: the full qint32 range, dates 1-1-1 and 9999-12-31, tiny and huge
  // doubles, and amounts of ±9999999999999 cents.
  const TCase cases[] = {
      {Currency::FromCents(123456), 0.1, QDate(2024, 2, 29), 1000001},
      {Currency::FromCents(-1), -1e-9, QDate(1900, 1, 1), -5},
      {Currency::FromCents(9999999999999), 1234567.891, QDate(9999, 12, 31),
       std::numeric_limits<qint32>::max()},
      {Currency::FromCents(-9999999999999), 3.141592653589793, QDate(1, 1, 1),
       std::numeric_limits<qint32>::min()},
      {Currency::FromCents(1), 1e300, QDate(2000, 1, 1), 1},
  };
  TClientDataSet ds;
  store->Load(ds, Q("TFRNT_FRONTESPIZIO"));
  for (const TCase& c : cases) {
    ds.Append();
    ds.FieldByName(Q("IIRAPID")).SetAsInteger(c.id);
    ds.FieldByName(Q("SIRAPCOGNOME")).SetAsString(quoted.left(40));
    ds.FieldByName(Q("SIRAPDENOM")).SetAsString(quoted);
    ds.FieldByName(Q("MIRAPNOTE")).SetAsString(memo);
    ds.FieldByName(Q("FIRAPIMPORTO")).SetAsCurrency(c.amount);
    ds.FieldByName(Q("RIRAPRAPPORTO")).SetAsFloat(c.ratio);
    ds.FieldByName(Q("DIRAPDATA")).SetAsDate(c.date);
    ds.Post();
  }
  store->Save(ds, Q("TFRNT_FRONTESPIZIO"));

  TClientDataSet again;
  store->Load(again, Q("TFRNT_FRONTESPIZIO"));
  ASSERT_EQ(again.RecordCount(), int(std::size(cases)));
  again.First();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.amount.ToString().toStdString());
    EXPECT_EQ(again.FieldByName(Q("IIRAPID")).AsInteger(), c.id);
    EXPECT_EQ(again.FieldByName(Q("SIRAPCOGNOME")).AsString(), quoted.left(40));
    EXPECT_EQ(again.FieldByName(Q("SIRAPDENOM")).AsString(), quoted);
    EXPECT_EQ(again.FieldByName(Q("MIRAPNOTE")).AsString(), memo);
    EXPECT_EQ(again.FieldByName(Q("FIRAPIMPORTO")).AsCurrency(), c.amount);
    // Doubles are compared for exact equality, so the stored form must round-trip without any
    // rounding.
    EXPECT_EQ(again.FieldByName(Q("RIRAPRAPPORTO")).AsFloat(), c.ratio);
    EXPECT_EQ(again.FieldByName(Q("DIRAPDATA")).AsDate(), c.date);
    again.Next();
  }
  EXPECT_EQ(Snapshot(again), Snapshot(ds));
}

TEST_P(TStoreValuesTest, AmountsAFloatColumnCannotHoldAreRefusedNotRounded) {
  FrontStructure();
  TClientDataSet ds;
  store->Load(ds, Q("TFRNT_FRONTESPIZIO"));
  const QStringList before = Dump();
  ds.Append();
  ds.FieldByName(Q("SIRAPNOME")).SetAsString(Q("Grande"));
  // 90000000000000001 cents is above 2^53, so a double cannot hold it exactly and it would come
  // back changed; the save refuses it and names the field.
  ds.FieldByName(Q("FIRAPIMPORTO")).SetAsCurrency(Currency::FromCents(90000000000000001));
  ds.Post();
  try {
    store->Save(ds, Q("TFRNT_FRONTESPIZIO"));
    FAIL() << "an amount that would come back different was stored";
  } catch (const EZurError& e) {
    EXPECT_TRUE(e.message().contains(Q("FIRAPIMPORTO"))) << e.what();
  }
  EXPECT_EQ(Dump(), before);
  EXPECT_EQ(ds.ChangeCount(), 1) << "the record stays to be corrected";
}

// --- declaration ids and structure rows -------------------------------------------------------

TEST_P(TStoreStructureTest, FirstDeclarationIdIs1000001AndThenOneMoreThanAnyStored) {
  // Asking twice returns the same id, since nothing is reserved until a record with that id is
  // saved; after Alfa's 1000001 the next is 1000002.
  EXPECT_EQ(store->AllocateDeclarationId(), 1000001);
  EXPECT_EQ(store->AllocateDeclarationId(), 1000001) << "nothing is reserved by asking";
  FrontStructure();
  TClientDataSet ds;
  store->Load(ds, Q("TFRNT_FRONTESPIZIO"));
  AppendFront(ds, "AAAAAA80A01H501R", "Alfa", 1000001);
  store->Save(ds, Q("TFRNT_FRONTESPIZIO"));
  EXPECT_EQ(store->AllocateDeclarationId(), 1000002);

  // The maximum spans other programs and years too.
  TNymDBCds other(2019, Q("qen"), 3);
  other.SetConnection(&Conn());
  // A 2019 structure moved to program qen, so only the other store sees it; its 1000500 still
  // raises the next id to 1000501.
  Structure("TFRNT_FRONTESPIZIO", kFrontFields, true, false, kFrontMap, 2019, 3);
  Exec(Q("UPDATE tcds_struttura SET scdsprogramma = 'qen' WHERE icdsanno = 2019"));
  TClientDataSet old;
  other.SetShowWait(false);
  other.Load(old, Q("TFRNT_FRONTESPIZIO"));
  AppendFront(old, "AAAAAA80A01H501R", "Vecchia", 1000500);
  other.Save(old, Q("TFRNT_FRONTESPIZIO"));
  EXPECT_EQ(store->AllocateDeclarationId(), 1000501);
}

TEST_P(TStoreStructureTest, AllocationPrefersTheGlobalConnection) {
  // A global connection is opened so a store with no connection of its own can find one.
  TdmZurConnection global(Q("."));
  global.SetDatabaseUrl(Db().Url());
  ASSERT_TRUE(global.OpenConnection());
  ASSERT_EQ(qqoVxGlobConn(), &global.xqoMain);
  TNymDBCds detached(2024, Q("zur"), 0);
  EXPECT_EQ(detached.AllocateDeclarationId(), 1000001);
  global.CloseConnection();
  // Once the global connection is closed, the detached store has no connection and allocation
  // throws.
  EXPECT_THROW(detached.AllocateDeclarationId(), EZurError);
}

TEST_P(TStoreStructureTest, RewritingAStructureKeepsItsIdAndCounter) {
  const qint64 id = FrontStructure();
  // Counter 17 must survive the rewrite, with the same id and still one structure row.
  Exec(Q("UPDATE tcds_struttura SET icdsrigo = 17"));
  TClientDataSet wider;
  DefineFields(wider, kFrontFields);
  wider.AddFieldDef(Q("SIRAPNUOVO"), TFieldType::String, 10);
  EXPECT_EQ(TNymDBCds::WriteStructure(Conn(), Q("ZUR"), 2024, 0, Q("tfrnt_frontespizio"), wider, false, true,
                                      Q("saficodfiscale=SIRAPCODFIS")),
            id);
  EXPECT_EQ(Scalar(Q("SELECT COUNT(*) FROM tcds_struttura")), 1);
  EXPECT_EQ(Scalar(Q("SELECT icdsrigo FROM tcds_struttura")), 17);
  // The rewrite passed anagrafica false and read-only map true, so 0 + 2 × 1 gives 2.
  EXPECT_EQ(Scalar(Q("SELECT lcdsanagrafica + 2 * lcdsfmapreadonly FROM tcds_struttura")), 2);
  TClientDataSet ds;
  store->Load(ds, Q("TFRNT_FRONTESPIZIO"));
  ASSERT_NE(ds.FindField(Q("SIRAPNUOVO")), nullptr);
  // Sizes and types survive the stored form: the new string keeps size 10 and the amount keeps
  // type Amount with size 2.
  EXPECT_EQ(ds.FieldByName(Q("SIRAPNUOVO")).Size(), 10);
  EXPECT_EQ(ds.FieldByName(Q("FIRAPIMPORTO")).DataType(), TFieldType::Amount);
  EXPECT_EQ(ds.FieldByName(Q("FIRAPIMPORTO")).Size(), 2);
  EXPECT_EQ(ds.FieldCount(), int(kFrontFields.size()) + 1);
}

TEST_P(TStoreStructureTest, RefusesStructuresTheStoreCouldNotKeep) {
  TClientDataSet noRow;
  // A structure without an IFISRIGO field is refused.
  noRow.AddFieldDef(Q("SNOME"), TFieldType::String);
  EXPECT_THROW(TNymDBCds::WriteStructure(Conn(), Q("zur"), 2024, 0, Q("TPROVA"), noRow, false, false, Q("")),
               EZurError);
  TClientDataSet ok;
  DefineFields(ok, kFrontFields);
  // Malformed maps: no '=', an empty column, a space in a column, an empty field, an empty operand
  // between '+', a comma and a semicolon; each is refused.
  for (const char* map : {"saficodfiscale", "=SIRAPCODFIS", "safi nome=SIRAPNOME", "safinome=",
                          "safinome=A++B", "safinome, iafiid=SIRAPNOME", "x=1;drop table tfis_datifiscali"}) {
    SCOPED_TRACE(map);
    EXPECT_THROW(TNymDBCds::WriteStructure(Conn(), Q("zur"), 2024, 0, Q("TPROVA"), ok, false, false, Q(map)),
                 EZurError);
  }
  // No refused structure left a row behind.
  EXPECT_EQ(Scalar(Q("SELECT COUNT(*) FROM tcds_struttura")), 0);
}

// Each suite runs once per engine.
ZUR_INSTANTIATE_ENGINES(TStoreSaveTest);
ZUR_INSTANTIATE_ENGINES(TStoreLoadTest);
ZUR_INSTANTIATE_ENGINES(TStoreValuesTest);
ZUR_INSTANTIATE_ENGINES(TStoreStructureTest);
