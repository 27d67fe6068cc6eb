#pragma once

#include <QString>
#include <QVariant>
#include <memory>

class QSqlDatabase;
class QSqlQuery;
class TSqlDialect;
struct sqlite3;

// The SQLite library's connection behind a Qt connection, null when the
// connection is not an open SQLite one.
sqlite3* SqliteHandle(const QSqlDatabase& db);

// A statement a connection keeps prepared (TVxSQLConnection::KeptStatement)
// for a caller that runs it again and again: bound by position, run, and read
// forward row by row, each value converted only when it is asked for. On
// SQLite it runs on the library itself, so that a row costs the values read
// from it rather than one conversion for every column (the Qt driver makes
// them all); on PostgreSQL it is a forward-only QSqlQuery. Values come as the
// Qt drivers give them: qlonglong, double, QString, QByteArray (QDate and the
// other types of the PostgreSQL driver there), an invalid QVariant for NULL.
class TKeptStatement {
public:
  // Prepares the text (positional "?" parameters); EZurError(Database) when
  // the engine refuses it.
  static std::unique_ptr<TKeptStatement> Prepare(const QSqlDatabase& database, const TSqlDialect& dialect,
                                                 const QString& driverText);
  virtual ~TKeptStatement() = default;

  // Binds the parameter at the position (from 0) for the next Exec.
  virtual void Bind(int position, const QVariant& value) = 0;
  // Runs the statement; EZurError(Database) on failure. Rows come by Next.
  virtual void Exec() = 0;
  // Moves to the next row; false after the last. EZurError(Database) when the
  // fetch breaks off, so that a failure never passes for the end of the rows.
  virtual bool Next() = 0;
  virtual bool IsNull(int column) const = 0;
  virtual QVariant Value(int column) const = 0;
  // Ends a use: the statement holds no rows and no lock. Never throws.
  virtual void Finish() noexcept = 0;
  // The driver's query behind it, when there is one (PostgreSQL), for a
  // connection that must keep a failed statement until its transaction ends.
  virtual std::unique_ptr<QSqlQuery> TakeQuery() { return nullptr; }
};
