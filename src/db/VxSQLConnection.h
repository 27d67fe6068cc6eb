#pragma once

#include "db/SqlDialect.h"

#include <QSqlDatabase>
#include <QString>
#include <map>
#include <memory>
#include <vector>

class QSqlQuery;
class TKeptStatement;

// One connection to the family database, SQLite file or PostgreSQL server.
// Query objects (TZurQuery), transactions (TVxTransaction) and GenerateID work
// on it. Not copyable; every query made on it must be gone before it is
// closed or destroyed. Use it from the thread that opened it.
class TVxSQLConnection {
public:
  TVxSQLConnection();
  ~TVxSQLConnection();
  TVxSQLConnection(const TVxSQLConnection&) = delete;
  TVxSQLConnection& operator=(const TVxSQLConnection&) = delete;

  // The database to open (see TDatabaseTarget::Parse). Takes effect at the
  // next Open; a URL that cannot be read makes Open fail.
  void SetDatabaseUrl(const QString& url);
  const QString& DatabaseUrl() const { return m_url; }

  // Opens the connection; on failure returns false and leaves the driver's
  // message in LastError(). Already open: true. It sets the busy timeout
  // (other programs of the family share the database); on SQLite it also
  // turns on foreign keys and registers pnym_getcrofiscale and nym_importo.
  bool Open();
  // Closes; an open transaction is rolled back by the server. Never throws.
  void Close();
  bool Connected() const;
  // Opened once and not closed by the program since: when Connected() is
  // false meanwhile, the server or the network ended the session.
  bool WasOpened() const { return !m_connectionName.isEmpty(); }
  const QString& LastError() const { return m_lastError; }

  // The engine of the URL (valid after a successful SetDatabaseUrl).
  TSqlEngine Engine() const { return m_dialect.Engine(); }
  const TSqlDialect& Dialect() const { return m_dialect; }
  // The database name of the connection's settings: the SQLite file or the
  // PostgreSQL database (what the family's tools take as argument).
  QString DatabaseName() const;
  QSqlDatabase Database() const;

  // Whether a transaction is open. On SQLite it asks the library, so a
  // transaction ended by an error inside SQLite is seen as ended.
  bool InTransaction() const;

  // Keeps a statement that failed inside a PostgreSQL transaction until the
  // transaction ends: the server refuses to release a prepared statement
  // while the transaction is aborted, and the driver would complain on the
  // error output. Used by TZurQuery.
  void KeepUntilTransactionEnds(std::unique_ptr<QSqlQuery> query);

  // A statement the connection keeps prepared for a caller that runs it again
  // and again (the store reads each declaration's rows with a few of them):
  // prepared at its first use, then handed out again for the same driver
  // text until Close, which drops it before the session ends, so that no
  // prepared statement outlives the session it was prepared in and a
  // connection opened again prepares afresh. The caller binds, runs and reads
  // it, and ends every use with Finish(), so that an SQLite statement left
  // halfway holds no read lock; after a failure it calls DropKeptStatement,
  // and the next use prepares again. Throws EZurError(Database) when the
  // connection is not open or the engine refuses the text (nothing is kept).
  TKeptStatement& KeptStatement(const QString& driverText);
  void DropKeptStatement(const QString& driverText);

  // Used by TVxTransaction; each throws EZurError(Database) on failure.
  void BeginTransaction(TTransactionMode mode = TTransactionMode::Write);
  void CommitTransaction();
  void RollbackTransaction();

  // Milliseconds a statement waits for a lock another program holds before
  // it fails with the engine's "busy" error (SQLite's busy timeout,
  // PostgreSQL's lock_timeout), so that no workstation waits without end for
  // one that is stuck inside its save.
  static constexpr int BusyTimeoutMs = 15000;
  // The wait of this connection, BusyTimeoutMs unless set; takes effect at
  // once on an open connection (EZurError when the server refuses it) and
  // at every Open. Tests shorten it to see a busy database fail quickly.
  void SetBusyTimeoutMs(int milliseconds);
  int BusyTimeout() const { return m_busyTimeoutMs; }

private:
  void ExecOrThrow(const QString& sql);

  QString m_url;
  std::optional<TDatabaseTarget> m_target;
  TSqlDialect m_dialect{TSqlEngine::SQLite};
  QString m_connectionName;
  QString m_lastError;
  bool m_inTransaction = false;
  int m_busyTimeoutMs = BusyTimeoutMs;
  std::vector<std::unique_ptr<QSqlQuery>> m_failedStatements;
  std::map<QString, std::unique_ptr<TKeptStatement>> m_keptStatements;
};
