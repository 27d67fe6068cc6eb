// What the clerk reads when the database fails: the common failures named in
// Italian before the engine's own text, and never a password.
#include "db/ZurDbError.h"
#include "db/SqlDialect.h"
#include "db/ZurQuery.h"
#include "platform/ZurError.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

QString Q(const char* text) {
  return QString::fromUtf8(text);
}

const QString kDiskFull = Q("Spazio su disco esaurito");
const QString kReadOnly = Q("Il database è di sola lettura");
const QString kUnreachable = Q("Impossibile raggiungere il server del database");
const QString kLost = Q("La connessione al database si è interrotta");

// The message of the statement's failure, or an empty text when it ran.
QString Failure(TVxSQLConnection& c, const char* sql) {
  try {
    TZurQuery q(c);
    q.SetSQL(Q(sql));
    q.ExecSQL();
    return {};
  } catch (const EZurError& e) {
    EXPECT_EQ(e.kind(), EZurError::Kind::Database);
    return e.message();
  }
}

TEST(ZurDbMessage, CommonFailuresAreNamedInItalianBeforeTheEngineText) {
  EXPECT_EQ(ZurDbMessage(Q("database or disk is full"), Q("13"), false),
            kDiskFull + Q(": il database non può registrare i dati. Liberare spazio sul disco del database e "
                          "ripetere l'operazione.\ndatabase or disk is full"));
  EXPECT_TRUE(ZurDbMessage(Q("could not extend file"), Q("53100"), false).startsWith(kDiskFull));
  EXPECT_TRUE(ZurDbMessage(Q("attempt to write a readonly database"), Q("8"), false).startsWith(kReadOnly));
  EXPECT_TRUE(ZurDbMessage(Q("cannot execute INSERT in a read-only transaction"), Q("25006"), false)
                  .startsWith(kReadOnly));
  EXPECT_TRUE(
      ZurDbMessage(Q("connection to server at \"h\", port 1 failed: Connection refused"), QString(), true)
          .startsWith(kUnreachable));
  EXPECT_TRUE(
      ZurDbMessage(Q("server closed the connection unexpectedly"), QString(), false).startsWith(kLost));
  EXPECT_TRUE(ZurDbMessage(Q("terminating connection due to administrator command"), Q("57P01"), false)
                  .startsWith(kLost));
  // Another workstation's lock outlasting the busy wait, on either engine.
  const QString busy = Q("La banca dati è occupata da un'altra postazione: riprovare tra qualche istante.\n");
  EXPECT_EQ(ZurDbMessage(Q("database is locked"), Q("5"), false), busy + Q("database is locked"));
  EXPECT_EQ(ZurDbMessage(Q("canceling statement due to lock timeout"), Q("55P03"), false),
            busy + Q("canceling statement due to lock timeout"));
  // Anything else is the engine's text alone.
  EXPECT_EQ(ZurDbMessage(Q("UNIQUE constraint failed: t.x"), Q("19"), false),
            Q("UNIQUE constraint failed: t.x"));
}

TEST(ZurDbMessage, AddressesAreShownWithoutPasswords) {
  EXPECT_EQ(TDatabaseTarget::Redact(Q("postgresql://anna:s3gr:eta@/zur")), Q("postgresql://anna:***@/zur"));
  EXPECT_EQ(TDatabaseTarget::Redact(Q("postgresql://anna:p@ss@db:5432/zur?password=x&sslmode=require")),
            Q("postgresql://anna:***@db:5432/zur?password=***&sslmode=require"));
  EXPECT_EQ(TDatabaseTarget::Redact(Q("postgresql://anna@db/zur")), Q("postgresql://anna@db/zur"));
  EXPECT_EQ(TDatabaseTarget::Redact(Q("/srv/zur24.sqlite")), Q("/srv/zur24.sqlite"));

  for (const char* url :
       {"postgresql://anna:segreta99@127.0.0.1:1/zur", "postgresql://anna:segreta99@/zur"}) {
    TVxSQLConnection c;
    c.SetDatabaseUrl(Q(url));
    EXPECT_FALSE(c.Open());
    EXPECT_FALSE(c.LastError().contains(Q("segreta99"))) << c.LastError().toStdString();
    EXPECT_FALSE(c.LastError().isEmpty());
  }
  TVxSQLConnection c;
  c.SetDatabaseUrl(Q("postgresql://anna:segreta99@127.0.0.1:1/zur"));
  EXPECT_FALSE(c.Open());
  EXPECT_TRUE(c.LastError().startsWith(kUnreachable)) << c.LastError().toStdString();
}

class TDbFailures : public zurtest::TDatabaseTest {};

TEST_P(TDbFailures, ReadOnlyFullAndLostAreNamedWithTheEngineText) {
  TZurQuery create(Conn());
  create.SetSQL(Q("CREATE TABLE t_prova (x VARCHAR(4000))"));
  create.ExecSQL();
  auto other = Db().OpenAnother();
  if (IsSQLite()) {
    ASSERT_EQ(Failure(*other, "PRAGMA query_only = ON"), QString());
    const QString readOnly = Failure(*other, "INSERT INTO t_prova VALUES ('a')");
    EXPECT_TRUE(readOnly.startsWith(kReadOnly + Q(": "))) << readOnly.toStdString();
    EXPECT_TRUE(readOnly.contains(Q("\nattempt to write a readonly database"))) << readOnly.toStdString();
    // A database that may not grow is full to SQLite.
    ASSERT_EQ(Failure(Conn(), "PRAGMA max_page_count = 1"), QString());
    const QString full = Failure(Conn(), "INSERT INTO t_prova VALUES (zeroblob(100000))");
    EXPECT_TRUE(full.startsWith(kDiskFull)) << full.toStdString();
    EXPECT_TRUE(full.contains(Q("\ndatabase or disk is full"))) << full.toStdString();
  } else {
    ASSERT_EQ(Failure(*other, "SET default_transaction_read_only = on"), QString());
    const QString readOnly = Failure(*other, "INSERT INTO t_prova VALUES ('a')");
    EXPECT_TRUE(readOnly.startsWith(kReadOnly + Q(": "))) << readOnly.toStdString();
    EXPECT_TRUE(readOnly.contains(Q("read-only transaction"))) << readOnly.toStdString();
    // The server ends the other session while it waits; its next statements
    // find it gone.
    TZurQuery pid(*other);
    pid.SetSQL(Q("SELECT pg_backend_pid()"));
    pid.Open();
    TZurQuery end(Conn());
    end.SetSQL(Q("SELECT pg_terminate_backend(:PID)"));
    end.ParamByName(Q("PID")).SetInteger(pid.Fields(0).AsInteger());
    pid.Close();
    end.Open();
    end.Close();
    const QString lost = Failure(*other, "INSERT INTO t_prova VALUES ('b')");
    EXPECT_TRUE(lost.startsWith(kLost)) << lost.toStdString();
    EXPECT_GT(lost.indexOf(QLatin1Char('\n')), 0) << "the engine's text follows: " << lost.toStdString();
    EXPECT_TRUE(Failure(*other, "INSERT INTO t_prova VALUES ('c')").startsWith(kLost));
  }
}

ZUR_INSTANTIATE_ENGINES(TDbFailures);

} // namespace
