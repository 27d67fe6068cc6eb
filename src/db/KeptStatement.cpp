/*
 * Runs a kept statement in one of two ways: on SQLite directly on the library's statement handle,
 * on other engines through a forward-only QSqlQuery. Prepare chooses the way from the dialect and
 * gets the raw sqlite3 connection through SqliteHandle. The SQLite way binds and reads values by
 * SQLite's own storage types. It resets the statement on Exec, at the end of the rows and on
 * Finish, and turns any library failure into EZurError(Database) carrying the library's message
 * and code. The query way forwards each call to QSqlQuery and raises its last error as the same
 * exception.
 */
#include "db/KeptStatement.h"

#include "db/SqlDialect.h"
#include "db/ZurDbError.h"
#include "platform/ZurError.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <sqlite3.h>

namespace {

// Reads the connection's latest message, so it must be called before anything else runs on that
// connection.
[[noreturn]] void ThrowSqlite(sqlite3* db, int rc) {
  throw EZurError(ZurDbMessage(QString::fromUtf8(sqlite3_errmsg(db)), QString::number(rc), false),
                  EZurError::Kind::Database);
}

class TSqliteStatement final : public TKeptStatement {
public:
  TSqliteStatement(sqlite3* db, const QString& text) : m_db(db) {
    const QByteArray utf8 = text.toUtf8();
    // Passing the byte length means the text needs no terminating zero; on failure whatever
    // prepare left is finalized before throwing.
    const int rc = sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &m_statement, nullptr);
    if (rc != SQLITE_OK) {
      sqlite3_finalize(m_statement);
      m_statement = nullptr;
      ThrowSqlite(m_db, rc);
    }
  }
  ~TSqliteStatement() override { sqlite3_finalize(m_statement); }

  void Bind(int position, const QVariant& value) override {
    // Callers count positions from 0 and SQLite counts parameters from 1, so position 0 binds
    // "?1".
    const int index = position + 1;
    int rc = SQLITE_OK;
    if (value.isNull()) {
      rc = sqlite3_bind_null(m_statement, index);
    } else {
      switch (value.typeId()) {
      case QMetaType::Int:
      case QMetaType::UInt:
      case QMetaType::LongLong:
      case QMetaType::Bool:
        // Bool binds as the integer 0 or 1.
        rc = sqlite3_bind_int64(m_statement, index, value.toLongLong());
        break;
      case QMetaType::Double:
        rc = sqlite3_bind_double(m_statement, index, value.toDouble());
        break;
      case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because the local array
        // dies at the end of the case.
        rc = sqlite3_bind_blob64(m_statement, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                                 SQLITE_TRANSIENT);
        break;
      }
      default: {
        // Any other type, QDate included, is bound as its string form in UTF-8; a QDate becomes
        // its ISO text.
        const QByteArray text = value.toString().toUtf8();
        rc = sqlite3_bind_text64(m_statement, index, text.constData(), sqlite3_uint64(text.size()),
                                 SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
      }
      }
    }
    if (rc != SQLITE_OK) ThrowSqlite(m_db, rc);
  }

  // Only resets, and bindings survive a reset; the statement actually runs on the first Next, so
  // engine errors surface there.
  void Exec() override { sqlite3_reset(m_statement); }

  bool Next() override {
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) {
      // Resetting at the end releases the statement's hold on the database and readies it for
      // another run with the same bindings.
      sqlite3_reset(m_statement);
      return false;
    }
    // The step's own code: reset would answer with it again, but its message
    // is the one to keep.
    const QString message = ZurDbMessage(QString::fromUtf8(sqlite3_errmsg(m_db)), QString::number(rc), false);
    sqlite3_reset(m_statement);
    throw EZurError(message, EZurError::Kind::Database);
  }

  bool IsNull(int column) const override { return sqlite3_column_type(m_statement, column) == SQLITE_NULL; }

  QVariant Value(int column) const override {
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_INTEGER:
      // Every integer comes back as qlonglong, whatever type it was bound with.
      return QVariant::fromValue<qlonglong>(sqlite3_column_int64(m_statement, column));
    case SQLITE_FLOAT:
      return sqlite3_column_double(m_statement, column);
    case SQLITE_BLOB:
      return QByteArray(static_cast<const char*>(sqlite3_column_blob(m_statement, column)),
                        sqlite3_column_bytes(m_statement, column));
    case SQLITE_NULL:
      return {};
    default:
      // SQLITE_TEXT lands here and is decoded as UTF-8 of the column's byte length.
      return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column)),
                               sqlite3_column_bytes(m_statement, column));
    }
  }

  void Finish() noexcept override { sqlite3_reset(m_statement); }

private:
  sqlite3* m_db;
  sqlite3_stmt* m_statement = nullptr;
};

class TQueryStatement final : public TKeptStatement {
public:
  TQueryStatement(const QSqlDatabase& database, const QString& text)
      : m_query(std::make_unique<QSqlQuery>(database)) {
    // Forward-only reading lets the driver drop rows that have already been read.
    m_query->setForwardOnly(true);
    if (!m_query->prepare(text)) Fail();
  }

  void Bind(int position, const QVariant& value) override { m_query->bindValue(position, value); }
  void Exec() override {
    if (!m_query->exec()) Fail();
  }
  bool Next() override {
    if (m_query->next()) return true;
    const QSqlError error = m_query->lastError();
    // A false return from next() with a real error is a broken fetch, not the end of the rows.
    if (error.isValid() && error.type() != QSqlError::NoError) Fail();
    return false;
  }
  bool IsNull(int column) const override { return m_query->isNull(column); }
  QVariant Value(int column) const override {
    QVariant v = m_query->value(column);
    // A typed null becomes an invalid QVariant, so both ways report NULL alike.
    return v.isNull() ? QVariant() : v;
  }
  void Finish() noexcept override {
    if (m_query) m_query->finish();
  }
  std::unique_ptr<QSqlQuery> TakeQuery() override { return std::move(m_query); }

private:
  [[noreturn]] void Fail() { throw EZurError(ZurDbMessage(m_query->lastError()), EZurError::Kind::Database); }

  std::unique_ptr<QSqlQuery> m_query;
};

} // namespace

sqlite3* SqliteHandle(const QSqlDatabase& db) {
  if (!db.isValid() || !db.driver()) return nullptr;
  const QVariant handle = db.driver()->handle();
  // Gives null when the driver's handle is not named "sqlite3*", for example on a PostgreSQL
  // connection.
  if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return nullptr;
  // The variant holds the pointer itself, so its data is read as a pointer to a sqlite3*.
  return *static_cast<sqlite3* const*>(handle.constData());
}

std::unique_ptr<TKeptStatement>
TKeptStatement::Prepare(const QSqlDatabase& database, const TSqlDialect& dialect, const QString& driverText) {
  if (dialect.IsSQLite()) {
    sqlite3* handle = SqliteHandle(database);
    if (!handle)
      throw EZurError(QStringLiteral("Il driver SQLite non espone la connessione."),
                      EZurError::Kind::Database);
    return std::make_unique<TSqliteStatement>(handle, driverText);
  }
  return std::make_unique<TQueryStatement>(database, driverText);
}
