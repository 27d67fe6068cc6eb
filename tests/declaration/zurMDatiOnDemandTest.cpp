// Declarations whose rows are read when they are needed, on both engines:
// two workstations on one database, the reload, a deletion and the checks of
// a declaration never opened, and a program killed while it reads.
#include "db/FamilyDemo.h"
#include "db/FamilySchema.h"
#include "db/VxSQLConnection.h"
#include "db/ZurQuery.h"
#include "declaration/ZurCatalogue.h"
#include "declaration/zurMDati.h"
#include "declaration/zurUChecks.h"
#include "platform/ZurError.h"
#include "store/NymDBCds.h"
#include "support/DeclarationFixture.h"
#include "support/ScriptedPlatform.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <signal.h>

using zurtest::Fld;
using zurtest::Q;

namespace {

const QString kSchool = QString::fromLatin1(TFamilyDemo::CodiceFiscale);
const QString kSchoolName = QString::fromLatin1(TFamilyDemo::Denominazione);
const QString kOther = Q("RSSMRA80A01H501U");
const char* const kChildVariable = "ZUR24_ONDEMAND_CHILD";

// A workstation: its own connection, store and module, as another run of
// the program would have them.
struct TWorkstation {
  std::unique_ptr<TVxSQLConnection> connection;
  std::unique_ptr<TNymDBCds> store;
  std::unique_ptr<TdmZurDati> dati;

  void Open(TVxSQLConnection* shared, std::unique_ptr<TVxSQLConnection> own) {
    connection = std::move(own);
    store = std::make_unique<TNymDBCds>(TZurCatalogue::Year, QString::fromLatin1(TZurCatalogue::Program),
                                        TZurCatalogue::Month);
    store->SetConnection(connection ? connection.get() : shared);
    store->SetShowWait(false);
    dati = std::make_unique<TdmZurDati>();
    dati->SetStore(store.get());
    dati->SetSchoolIdentity(kSchool, kSchoolName);
    dati->SetPreviousYearFile(Q("/nonexistent/TFRNT_FRONTESPIZIO.cds"));
    if (!dati->LoadAll()) throw EZurError(Q("LoadAll"));
  }
  ~TWorkstation() {
    dati.reset();
    store.reset();
  }
};

// Every record of the dataset, filters aside, with this field's value.
int Unfiltered(TClientDataSet& ds, const char* field, int value) {
  const bool filtered = ds.Filtered();
  ds.SetFiltered(false);
  int n = 0;
  for (ds.First(); !ds.Eof(); ds.Next())
    n += Fld(ds, field).AsInteger() == value ? 1 : 0;
  ds.SetFiltered(filtered);
  return n;
}

class TOnDemandRows : public zurtest::TDatabaseTest {
protected:
  void SetUp() override {
    TDatabaseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    TFamilySchema::Create(Conn(), true, TZurCatalogue::WriteStructureRows);
    a.Open(&Conn(), nullptr);
  }
  void TearDown() override {
    a.dati.reset();
    a.store.reset();
    TDatabaseTest::TearDown();
  }
  std::unique_ptr<TWorkstation> Another() {
    auto w = std::make_unique<TWorkstation>();
    w->Open(nullptr, Db().OpenAnother());
    return w;
  }
  qint64 Count(const QString& sql) {
    TZurQuery q(Conn());
    q.SetSQL(sql);
    q.Open();
    return q.Fields(0).AsInteger();
  }
  // What the database holds of the declarations, as one text.
  QString Dump() {
    QStringList out;
    for (const char* sql :
         {"SELECT icdsid, icrfid, iafiid, ifisrigo, sfisfieldname, sfisvalue, ifisvalue, ffisvalue, "
          "dfisvalue "
          "FROM tfis_datifiscali ORDER BY icdsid, ifisrigo, sfisfieldname",
          "SELECT iafiid, saficodfiscale, safidenominazione FROM tafi_anafiscale ORDER BY iafiid",
          "SELECT iirapid, iversione, scodfiscale FROM tzur_dichiarazioni ORDER BY iirapid",
          "SELECT icdsid, icdsrigo FROM tcds_struttura ORDER BY icdsid"}) {
      TZurQuery q(Conn());
      q.SetSQL(Q(sql));
      q.Open();
      for (; !q.Eof(); q.Next()) {
        QStringList row;
        for (int i = 0; i < q.FieldCount(); ++i)
          row << q.Fields(i).AsString();
        out << row.join(QLatin1Char('|'));
      }
    }
    return out.join(QLatin1Char('\n'));
  }
  int Create(TWorkstation& w, const QString& code) {
    platform.AnswerInput(code);
    return w.dati->New();
  }
  void SetIK(TWorkstation& w, const char* field, qint64 units) {
    w.dati->cdsQuadroIK.Edit();
    Fld(w.dati->cdsQuadroIK, field).SetAsCurrency(Currency::FromUnits(units));
    w.dati->cdsQuadroIK.Post();
  }
  qint64 IK(TWorkstation& w, const char* field) {
    return Fld(w.dati->cdsQuadroIK, field).AsCurrency().ToInteger();
  }
  void SetIS(TWorkstation& w, const char* field, qint64 units) {
    w.dati->cdsQuadroIS.Edit();
    Fld(w.dati->cdsQuadroIS, field).SetAsCurrency(Currency::FromUnits(units));
    w.dati->cdsQuadroIS.Post();
  }
  qint64 IS(TWorkstation& w, const char* field) {
    return Fld(w.dati->cdsQuadroIS, field).AsCurrency().ToInteger();
  }

  TScriptedPlatform platform;
  TWorkstation a;
};

} // namespace

// Two workstations on one database: what one saves the other sees on
// reload; a version read with the rows protects them exactly as one read at
// start-up; a declaration deleted elsewhere leaves the list on reload.
TEST_P(TOnDemandRows, TwoWorkstationsSaveAndReloadEachOthersDeclarations) {
  ASSERT_EQ(Create(a, kSchool), 1000001);
  SetIK(a, "FIKVALIRAP1", 11);
  a.dati->SaveAll(false);
  ASSERT_EQ(Create(a, kOther), 1000002);

  auto b = Another();
  // Start-up reads the cover pages and no row of a quadro.
  b->dati->cdsFrontespizio.SetFiltered(false);
  EXPECT_EQ(b->dati->cdsFrontespizio.RecordCount(), 2);
  for (TClientDataSet* ds :
       {&b->dati->cdsQuadroIK, &b->dati->cdsQuadroIR, &b->dati->cdsQuadroIRVar, &b->dati->cdsQuadroIS}) {
    ds->SetFiltered(false);
    EXPECT_EQ(ds->RecordCount(), 0) << ds->Filter().toStdString();
    EXPECT_TRUE(ds->Active());
  }
  EXPECT_FALSE(b->dati->RowsRead(1000001));

  // A save after b's start-up and before b opens the declaration: b starts
  // from the version read with the rows, so its own save is not refused.
  a.dati->EnterDeclaration(1000001);
  SetIK(a, "FIKVALIRAP1", 12);
  a.dati->SaveAll(false);
  ASSERT_TRUE(b->dati->EnterDeclaration(1000001));
  EXPECT_TRUE(b->dati->RowsRead(1000001));
  EXPECT_EQ(IK(*b, "FIKVALIRAP1"), 12);
  const int afiOther = [&] {
    b->dati->cdsFrontespizio.SetFiltered(false);
    EXPECT_TRUE(b->dati->cdsFrontespizio.Locate(Q("IIRAPID"), 1000002));
    return Fld(b->dati->cdsFrontespizio, "IAFIID").AsInteger();
  }();
  EXPECT_EQ(Unfiltered(b->dati->cdsQuadroIK, "IAFIID", afiOther), 0) << "only the opened declaration is read";
  b->dati->EnterDeclaration(1000001);
  SetIK(*b, "FIKVALIRAP2", 20);
  b->dati->SaveAll(false);

  // a's version is now behind: its save is refused and points to the reload.
  SetIK(a, "FIKVALIRAP3", 30);
  a.dati->SetModified(true);
  try {
    a.dati->SaveAll(false);
    FAIL() << "b's save would have been overwritten";
  } catch (const EZurError& e) {
    EXPECT_TRUE(e.message().contains(Q("ricaricare la dichiarazione (File, Ricarica)"))) << e.what();
  }
  // Reload with unsaved changes asks first; No keeps them.
  platform.clear();
  platform.AnswerMessage(TModalResult::No);
  EXPECT_FALSE(a.dati->Reload());
  ASSERT_EQ(platform.calls().size(), 1u);
  EXPECT_EQ(platform.calls()[0].text, Q("Le modifiche non salvate andranno perse. Ricaricare?"));
  EXPECT_EQ(platform.calls()[0].buttons, TMsgDlgButtons::YesNo);
  EXPECT_EQ(platform.calls()[0].defaultAnswer, TModalResult::No);
  EXPECT_EQ(IK(a, "FIKVALIRAP3"), 30);
  platform.AnswerMessage(TModalResult::Yes);
  EXPECT_TRUE(a.dati->Reload());
  EXPECT_EQ(IK(a, "FIKVALIRAP2"), 20);
  EXPECT_EQ(IK(a, "FIKVALIRAP3"), 0);
  EXPECT_FALSE(a.dati->Modified());
  EXPECT_EQ(a.dati->CurrentDeclarationId(), 1000001);
  SetIK(a, "FIKVALIRAP3", 31);
  a.dati->SaveAll(false);
  // Without unsaved changes the reload asks nothing.
  platform.clear();
  EXPECT_TRUE(b->dati->Reload());
  EXPECT_TRUE(platform.calls().empty());
  EXPECT_EQ(IK(*b, "FIKVALIRAP3"), 31);

  // b deletes a declaration it never opened: every row of it goes.
  b->dati->DeleteDeclaration(1000002);
  EXPECT_EQ(Count(Q("SELECT COUNT(*) FROM tfis_datifiscali WHERE iafiid = %1").arg(afiOther)), 0);
  EXPECT_EQ(Count(Q("SELECT COUNT(*) FROM tzur_dichiarazioni WHERE iirapid = 1000002")), 0);
  // a has it current: the reload reports it and it leaves the list.
  ASSERT_TRUE(a.dati->EnterDeclaration(1000002));
  platform.clear();
  EXPECT_TRUE(a.dati->Reload());
  EXPECT_EQ(platform.messages(),
            QStringList{Q("La dichiarazione con C.F. RSSMRA80A01H501U è stata eliminata da "
                          "un'altra postazione ed è stata tolta dall'elenco.")});
  a.dati->cdsFrontespizio.SetFiltered(false);
  EXPECT_EQ(a.dati->cdsFrontespizio.RecordCount(), 1);
  EXPECT_EQ(a.dati->CurrentDeclarationId(), 1000001);
  EXPECT_EQ(IK(a, "FIKVALIRAP3"), 31);
  // A declaration deleted elsewhere that this workstation never opened is
  // reported when it is opened, and leaves the list too.
  ASSERT_EQ(Create(a, kOther), 1000003);
  auto c = Another();
  a.dati->DeleteDeclaration(1000003);
  try {
    c->dati->EnterDeclaration(1000003);
    FAIL() << "a deleted declaration was opened";
  } catch (const EZurError& e) {
    EXPECT_TRUE(e.message().contains(Q("eliminata da un'altra postazione"))) << e.what();
  }
  c->dati->cdsFrontespizio.SetFiltered(false);
  EXPECT_EQ(c->dati->cdsFrontespizio.RecordCount(), 1);
}

// The version and the datasets of a declaration are read as one state of the
// database: another workstation saving between two of its tables lands
// wholly after the read. On SQLite the save waits for the read and, with a
// short wait, is refused as busy; on PostgreSQL it goes through and the read
// keeps seeing the state from before it. Either way the reader holds the old
// quadri together with the old version, and its reload shows the new ones.
TEST_P(TOnDemandRows, ASaveBetweenTwoTablesOfOneReadLandsAfterIt) {
  ASSERT_EQ(Create(a, kSchool), 1000001);
  SetIK(a, "FIKVALIRAP1", 1);
  SetIS(a, "FIS01_2", 1);
  a.dati->SaveAll(false);
  ASSERT_EQ(Create(a, kOther), 1000002);

  auto writer = Another();
  ASSERT_TRUE(writer->dati->EnterDeclaration(1000001));
  writer->connection->SetBusyTimeoutMs(200);
  auto reader = Another();
  int saves = 0;
  QString refused;
  reader->store->SetTaxpayerRowsObserver([&](const QString& table) {
    if (table.compare(Q("TQIK_QUADROIK"), Qt::CaseInsensitive) != 0 || saves++ > 0) return;
    // The reader has read the cover page and quadro IK, not yet quadro IS.
    SetIK(*writer, "FIKVALIRAP1", 2);
    SetIS(*writer, "FIS01_2", 2);
    try {
      writer->dati->SaveAll(false);
    } catch (const EZurError& e) {
      refused = e.message();
    }
  });
  ASSERT_TRUE(reader->dati->EnterDeclaration(1000001));
  ASSERT_EQ(saves, 1) << "the save ran between two tables of the read";
  EXPECT_EQ(IK(*reader, "FIKVALIRAP1"), 1);
  EXPECT_EQ(IS(*reader, "FIS01_2"), 1);
  if (IsSQLite()) {
    EXPECT_TRUE(refused.contains(Q("occupata"))) << refused.toStdString();
    writer->dati->SaveAll(false);
  } else {
    EXPECT_TRUE(refused.isEmpty()) << refused.toStdString();
  }
  // The version read with the old rows is the old one: the reader's save of
  // them is refused rather than written over the writer's.
  SetIK(*reader, "FIKVALIRAP2", 9);
  try {
    reader->dati->SaveAll(false);
    FAIL() << "the writer's save would have been overwritten";
  } catch (const EZurError& e) {
    EXPECT_TRUE(e.message().contains(Q("Ricarica"))) << e.what();
  }
  platform.AnswerMessage(TModalResult::Yes);
  ASSERT_TRUE(reader->dati->Reload());
  EXPECT_EQ(IK(*reader, "FIKVALIRAP1"), 2);
  EXPECT_EQ(IS(*reader, "FIS01_2"), 2);
  EXPECT_EQ(IK(*reader, "FIKVALIRAP2"), 0);
}

// A declaration never opened is deleted whole and checked on its own rows,
// never reported empty.
TEST_P(TOnDemandRows, DeleteAndChecksOfADeclarationNeverOpened) {
  ASSERT_EQ(Create(a, kSchool), 1000001);
  SetIK(a, "FIKVALIRAP1", 7);
  a.dati->SaveAll(false);
  QStringList expected;
  CheckDeclarationData(expected, a.dati->StoredDataSets());
  ASSERT_EQ(Create(a, kOther), 1000002);

  auto b = Another();
  ASSERT_TRUE(b->dati->EnterDeclaration(1000001));
  QStringList found;
  CheckDeclarationData(found, b->dati->StoredDataSets());
  EXPECT_EQ(found, expected);
  EXPECT_EQ(IK(*b, "FIKVALIRAP1"), 7);

  auto c = Another();
  const qint64 before = Count(Q("SELECT COUNT(*) FROM tfis_datifiscali"));
  const qint64 own = Count(Q("SELECT COUNT(*) FROM tfis_datifiscali fis INNER JOIN tafi_anafiscale afi ON "
                             "afi.iafiid = fis.iafiid WHERE afi.saficodfiscale = '%1'")
                               .arg(kSchool));
  ASSERT_GT(own, 10);
  c->dati->DeleteDeclaration(1000001);
  EXPECT_EQ(Count(Q("SELECT COUNT(*) FROM tfis_datifiscali")), before - own);
  EXPECT_EQ(Count(Q("SELECT COUNT(*) FROM tafi_anafiscale WHERE saficodfiscale = '%1'").arg(kSchool)), 0);
  EXPECT_EQ(c->dati->CurrentDeclarationId(), 1000002);
}

// Not a test of its own: the reading program that the test below kills,
// run by re-invoking this binary with the variable set. It opens the two
// declarations and reloads them over and over, saying when it starts.
TEST(TOnDemandRowsChild, DISABLED_ReadsUntilKilled) {
  const QString url = qEnvironmentVariable(kChildVariable);
  if (url.isEmpty()) GTEST_SKIP() << "runs only as a child of AProgramKilledWhileReadingChangesNothing";
  TScriptedPlatform platform;
  TVxSQLConnection connection;
  connection.SetDatabaseUrl(url);
  ASSERT_TRUE(connection.Open()) << connection.LastError().toStdString();
  TNymDBCds store(TZurCatalogue::Year, QString::fromLatin1(TZurCatalogue::Program), TZurCatalogue::Month);
  store.SetConnection(&connection);
  store.SetShowWait(false);
  for (;;) {
    TdmZurDati dati;
    dati.SetStore(&store);
    dati.LoadAll();
    std::printf("reading\n");
    std::fflush(stdout);
    for (int i = 0; i < 20; ++i) {
      dati.EnterDeclaration(1000001 + i % 2);
      dati.ReloadCurrent();
    }
  }
}

TEST_P(TOnDemandRows, AProgramKilledWhileReadingChangesNothing) {
  ASSERT_EQ(Create(a, kSchool), 1000001);
  SetIK(a, "FIKVALIRAP1", 5);
  a.dati->SaveAll(false);
  ASSERT_EQ(Create(a, kOther), 1000002);
  const QString before = Dump();
  QRandomGenerator random(20);
  for (int round = 0; round < 4; ++round) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(Q(kChildVariable), Db().Url());
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {Q("--gtest_filter=TOnDemandRowsChild.DISABLED_ReadsUntilKilled"),
                 Q("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(child.waitForStarted(10000));
    while (!child.readAllStandardOutput().contains("reading") && child.state() == QProcess::Running)
      child.waitForReadyRead(200);
    ASSERT_EQ(child.state(), QProcess::Running) << child.readAllStandardError().constData();
    QThread::msleep(random.bounded(5, 200));
    ::kill(pid_t(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(Dump(), before) << "round " << round;
  }
  // The database is whole: a workstation opens the declaration and saves.
  auto b = Another();
  ASSERT_TRUE(b->dati->EnterDeclaration(1000001));
  EXPECT_EQ(IK(*b, "FIKVALIRAP1"), 5);
  SetIK(*b, "FIKVALIRAP2", 6);
  b->dati->SaveAll(false);
}

ZUR_INSTANTIATE_ENGINES(TOnDemandRows);
