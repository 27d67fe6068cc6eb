#pragma once

#include "db/VxSQLConnection.h"

#include <QString>
#include <functional>

// The connection module of the program: the one connection xqoMain to the
// family database (schema version "6.97.26") and the place where the query
// repository of the payroll programs is found. Opening it makes its
// connection the global one (qqoVxGlobConn); closing or destroying it clears
// that again.
class TdmZurConnection {
public:
  static constexpr const char* DatabaseSchemaVersion = "6.97.26";

  // executableDir: the folder of the running program (its "bin").
  explicit TdmZurConnection(QString executableDir);
  ~TdmZurConnection();
  TdmZurConnection(const TdmZurConnection&) = delete;
  TdmZurConnection& operator=(const TdmZurConnection&) = delete;

  const QString& ExecutableDir() const { return m_executableDir; }

  // executable folder + "../etc/qen/qen_QueryText.cds", cleaned.
  QString QueryRepositoryFile() const;
  // Hands the repository file to load (the repository's own Load) when the
  // file exists, as the module does at start-up; returns whether it did. A
  // missing file is no error: the repository then stays empty.
  bool LoadQueryRepository(const std::function<void(const QString& fileName)>& load) const;

  // An SQLite file ("sqlite:PATH" or a bare path) or
  // "postgresql://user:password@host:port/dbname".
  void SetDatabaseUrl(const QString& url) { xqoMain.SetDatabaseUrl(url); }
  const QString& DatabaseUrl() const { return xqoMain.DatabaseUrl(); }

  // Opens xqoMain; false on failure, with the driver's message in
  // LastError(). Asks nobody anything.
  bool OpenConnection();
  void CloseConnection();
  bool Connected() const { return xqoMain.Connected(); }
  const QString& LastError() const { return xqoMain.LastError(); }

  TVxSQLConnection xqoMain;

private:
  QString m_executableDir;
};

// The framework's global connection: the connection of the module opened
// last, or nullptr when none is open.
TVxSQLConnection* qqoVxGlobConn();
