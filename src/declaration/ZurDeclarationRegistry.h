#pragma once

#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class TVxSQLConnection;

// The declarations of one program and year as the database keeps them
// (tzur_dichiarazioni): one row per declaration with its id, its fiscal code
// in upper case and a version that every save raises. The database's own
// keys keep ids and fiscal codes unique however many workstations create
// declarations at once; the version lets a save see that another workstation
// has changed the declaration since this one loaded it.
//
// Every call runs on the connection given, inside whatever transaction the
// caller holds. Database failures are EZurError (Kind::Database) with the
// database's own message.
class TZurDeclarationRegistry {
public:
  struct TEntry {
    int version = 0;
    QString fiscalCode;
  };

  TZurDeclarationRegistry(TVxSQLConnection& connection, const QString& program, int year);

  // Creates the tables in a database made before they existed, and gives a
  // database without a counter of declaration ids one that starts above
  // every id already used: storedMaxId (the largest id stored in the
  // declarations' rows) and every registered id. Writes nothing when the
  // counter is there (storedMaxId is then not called).
  void Ensure(const std::function<int()>& storedMaxId);
  // Every registered declaration of the program and year, by id.
  std::map<int, TEntry> Entries();
  // One registered declaration of the program and year; nothing when the id
  // is not registered (never, or deleted).
  std::optional<TEntry> Entry(int id);
  // Registers a declaration stored before the table existed, with version 1.
  // False when nothing was registered because the id or the fiscal code is
  // already there (another workstation registered it first, or an older
  // program created the code twice).
  bool Adopt(int id, const QString& fiscalCode);

  // Keeps every other creator of declarations waiting until the caller's
  // transaction ends. On SQLite the write transaction already holds the
  // whole database; PostgreSQL locks the table.
  void LockForCreation();
  // The id registered for the fiscal code (without regard to case), or 0.
  int IdOfFiscalCode(const QString& fiscalCode);
  // The largest id registered for any program and year, 0 when none.
  int MaxId();
  // The id of a new declaration, taken from a counter that only grows: one
  // more than the last id given, never below atLeast (one more than the
  // largest id stored) nor any registered id. The counter is raised in the
  // caller's transaction, so a creation that is rolled back gives nothing
  // out, and an id once given is never given again, also after its
  // declaration is deleted.
  int NextId(int atLeast);
  // Registers a new declaration with version 1. A duplicate id or fiscal
  // code is refused by the database (EZurError).
  void Insert(int id, const QString& fiscalCode);

  enum class TRaise { Raised, Changed, Missing };
  // Raises the declaration's version from `loaded` to loaded + 1, provided
  // the row is still the declaration loaded: the same id, program, year and
  // fiscal code. Changed: the stored version is another (another workstation
  // saved it); Missing: no row, or a row that names another declaration
  // (another workstation deleted it). Nothing is written then.
  TRaise Raise(int id, int loaded, const QString& fiscalCode);
  // Removes the declaration's row; the counter keeps its id from being
  // given again.
  void Remove(int id);

private:
  bool InsertRow(int id, const QString& fiscalCode, bool unlessPresent);
  // The counter's value, 0 when the database has none yet.
  int Counter();
  // Raises the counter to value, creating it when missing; never lowers it.
  void RaiseCounter(int value);

  TVxSQLConnection& m_connection;
  QString m_program;
  int m_year;
};
