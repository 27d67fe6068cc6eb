#include "db/ZurConnection.h"
#include "db/VxTransaction.h"
#include "db/ZurQuery.h"
#include "platform/ZurError.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString Q(const char* text) {
  return QString::fromUtf8(text);
}

qint64 Count(TVxSQLConnection& c, const char* sql) {
  TZurQuery q(c);
  q.SetSQL(Q(sql));
  q.Open();
  return q.Fields(0).AsInteger();
}

void Exec(TVxSQLConnection& c, const char* sql) {
  TZurQuery q(c);
  q.SetSQL(Q(sql));
  q.ExecSQL();
}

} // namespace

TEST(TDatabaseTarget, ReadsFilesAndServerUrls) {
  auto file = TDatabaseTarget::Parse(Q("/var/lib/zur/zur24.sqlite"));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->engine, TSqlEngine::SQLite);
  EXPECT_EQ(file->path, Q("/var/lib/zur/zur24.sqlite"));
  EXPECT_EQ(TDatabaseTarget::Parse(Q("sqlite:dati/zur.db"))->path, Q("dati/zur.db"));
  EXPECT_EQ(TDatabaseTarget::Parse(Q("sqlite:///tmp/z.db"))->path, Q("/tmp/z.db"));

  auto pg = TDatabaseTarget::Parse(Q("postgresql://segreteria:p%40ss%3Aw@db.scuola.it:6543/famiglia"));
  ASSERT_TRUE(pg);
  EXPECT_EQ(pg->engine, TSqlEngine::PostgreSQL);
  EXPECT_EQ(pg->user, Q("segreteria"));
  EXPECT_EQ(pg->password, Q("p@ss:w"));
  EXPECT_EQ(pg->host, Q("db.scuola.it"));
  EXPECT_EQ(pg->port, 6543);
  EXPECT_EQ(pg->database, Q("famiglia"));
  EXPECT_FALSE(pg->Describe().contains(Q("p@ss")));
  EXPECT_EQ(TDatabaseTarget::Parse(Q("postgres://u@h/d"))->port, 5432);
  EXPECT_EQ(TDatabaseTarget::Parse(Q("postgresql://u@h/d?sslmode=require"))->options, Q("sslmode=require"));
}

TEST(TDatabaseTarget, RefusesWhatItCannotOpen) {
  for (const char* bad : {"", "  ", "sqlite:", "mysql://u@h/d", "postgresql://u@h", "postgresql://u@h/",
                          "postgresql:///d", "postgresql://u@h/d?options=-c%20x%3Dy"})
    EXPECT_FALSE(TDatabaseTarget::Parse(Q(bad))) << bad;
}

TEST(TdmZurConnection, OpeningSetsTheGlobalConnectionAndClosingClearsIt) {
  QTemporaryDir dir;
  TdmZurConnection module(dir.filePath(Q("bin")));
  EXPECT_EQ(qqoVxGlobConn(), nullptr);
  module.SetDatabaseUrl(dir.filePath(Q("zur24.sqlite")));
  ASSERT_TRUE(module.OpenConnection()) << module.LastError().toStdString();
  EXPECT_EQ(qqoVxGlobConn(), &module.xqoMain);
  EXPECT_EQ(module.xqoMain.Engine(), TSqlEngine::SQLite);
  module.CloseConnection();
  EXPECT_EQ(qqoVxGlobConn(), nullptr);
  {
    TdmZurConnection other(dir.filePath(Q("bin")));
    other.SetDatabaseUrl(dir.filePath(Q("zur24.sqlite")));
    ASSERT_TRUE(other.OpenConnection());
    EXPECT_EQ(qqoVxGlobConn(), &other.xqoMain);
  }
  EXPECT_EQ(qqoVxGlobConn(), nullptr);
}

TEST(TdmZurConnection, FailureIsReportedWithTheDriversMessage) {
  QTemporaryDir dir;
  TdmZurConnection module(dir.path());
  module.SetDatabaseUrl(dir.filePath(Q("cartella/che/non/esiste/zur24.sqlite")));
  EXPECT_FALSE(module.OpenConnection());
  EXPECT_FALSE(module.LastError().isEmpty());
  EXPECT_EQ(qqoVxGlobConn(), nullptr);

  module.SetDatabaseUrl(Q("postgresql://nessuno@127.0.0.1:1/nulla"));
  EXPECT_FALSE(module.OpenConnection());
  EXPECT_FALSE(module.LastError().isEmpty());

  module.SetDatabaseUrl(Q("mysql://u@h/d"));
  EXPECT_FALSE(module.OpenConnection());
  EXPECT_TRUE(module.LastError().contains(Q("mysql://"))) << module.LastError().toStdString();
}

TEST(TdmZurConnection, FindsTheQueryRepositoryBesideTheProgram) {
  QTemporaryDir root;
  QDir(root.path()).mkpath(Q("bin"));
  TdmZurConnection module(root.filePath(Q("bin")));
  EXPECT_EQ(module.QueryRepositoryFile(), root.filePath(Q("etc/qen/qen_QueryText.cds")));
  QString loaded;
  EXPECT_FALSE(module.LoadQueryRepository([&](const QString& f) { loaded = f; }));
  EXPECT_TRUE(loaded.isEmpty());
  QDir(root.path()).mkpath(Q("etc/qen"));
  QFile f(module.QueryRepositoryFile());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  EXPECT_TRUE(module.LoadQueryRepository([&](const QString& file) { loaded = file; }));
  EXPECT_EQ(loaded, module.QueryRepositoryFile());
}

// --- transactions ----------------------------------------------------------------------

class TVxTransactionTest : public zurtest::TDatabaseTest {
protected:
  void SetUp() override {
    TDatabaseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Exec(Conn(), "CREATE TABLE tpadre (iid INTEGER NOT NULL PRIMARY KEY)");
    Exec(Conn(), "CREATE TABLE tfiglio (iid INTEGER NOT NULL PRIMARY KEY, ipadre INTEGER "
                 "REFERENCES tpadre (iid) DEFERRABLE INITIALLY DEFERRED)");
  }
};

TEST_P(TVxTransactionTest, CommitKeepsAndRollbackUndoes) {
  {
    TVxTransaction t(Conn());
    EXPECT_FALSE(Conn().InTransaction());
    t.StartTransaction();
    EXPECT_TRUE(Conn().InTransaction());
    Exec(Conn(), "INSERT INTO tpadre (iid) VALUES (1)");
    t.Commit();
    EXPECT_FALSE(t.Active());
    EXPECT_FALSE(Conn().InTransaction());
  }
  {
    TVxTransaction t(Conn());
    t.StartTransaction();
    Exec(Conn(), "INSERT INTO tpadre (iid) VALUES (2)");
    t.Rollback();
    EXPECT_FALSE(Conn().InTransaction());
  }
  EXPECT_EQ(Count(Conn(), "SELECT COUNT(*) FROM tpadre"), 1);
}

TEST_P(TVxTransactionTest, LeavingTheScopeWithoutCommitRollsBack) {
  try {
    TVxTransaction t(Conn());
    t.StartTransaction();
    Exec(Conn(), "INSERT INTO tpadre (iid) VALUES (1)");
    throw EZurError(Q("interrotto"));
  } catch (const EZurError&) {
  }
  EXPECT_FALSE(Conn().InTransaction());
  EXPECT_EQ(Count(Conn(), "SELECT COUNT(*) FROM tpadre"), 0);
}

TEST_P(TVxTransactionTest, TransactionsDoNotNest) {
  TVxTransaction outer(Conn());
  outer.StartTransaction();
  TVxTransaction inner(Conn());
  EXPECT_THROW(inner.StartTransaction(), EZurError);
  EXPECT_TRUE(Conn().InTransaction());
  EXPECT_THROW(outer.StartTransaction(), EZurError);
}

TEST_P(TVxTransactionTest, ARefusedCommitIsAnErrorAndKeepsNothing) {
  {
    TVxTransaction t(Conn());
    t.StartTransaction();
    Exec(Conn(), "INSERT INTO tpadre (iid) VALUES (1)");
    Exec(Conn(), "INSERT INTO tfiglio (iid, ipadre) VALUES (1, 99)"); // checked at COMMIT
    EXPECT_THROW(t.Commit(), EZurError);
  }
  EXPECT_FALSE(Conn().InTransaction());
  EXPECT_EQ(Count(Conn(), "SELECT COUNT(*) FROM tpadre"), 0);
  EXPECT_EQ(Count(Conn(), "SELECT COUNT(*) FROM tfiglio"), 0);
}

TEST_P(TVxTransactionTest, WritesOfAnotherConnectionWaitForTheCommit) {
  auto other = Db().OpenAnother();
  TVxTransaction t(Conn());
  t.StartTransaction();
  Exec(Conn(), "INSERT INTO tpadre (iid) VALUES (1)");
  EXPECT_EQ(Count(*other, "SELECT COUNT(*) FROM tpadre"), 0);
  t.Commit();
  EXPECT_EQ(Count(*other, "SELECT COUNT(*) FROM tpadre"), 1);
}

TEST_P(TVxTransactionTest, AfterAFailedStatementPostgresCommitDoesNotPassForSuccess) {
  TVxTransaction t(Conn());
  t.StartTransaction();
  Exec(Conn(), "INSERT INTO tpadre (iid) VALUES (1)");
  EXPECT_THROW(Exec(Conn(), "INSERT INTO tpadre (iid) VALUES (1)"), EZurError);
  if (IsSQLite()) {
    // SQLite undoes only the failing statement; the transaction goes on.
    t.Commit();
    EXPECT_EQ(Count(Conn(), "SELECT COUNT(*) FROM tpadre"), 1);
  } else {
    EXPECT_THROW(t.Commit(), EZurError);
    EXPECT_FALSE(Conn().InTransaction());
    EXPECT_EQ(Count(Conn(), "SELECT COUNT(*) FROM tpadre"), 0);
  }
}

ZUR_INSTANTIATE_ENGINES(TVxTransactionTest);
