/*
 * Keeps the declarations of one program and year in tzur_dichiarazioni, and a single id counter in
 * tzur_contatori, each call one parameterised TZurQuery on the shared connection. Ensure must run
 * first: it creates the tables and seeds the counter above every known id. NextId and Remove only
 * ever raise that counter, through RaiseCounter. Rows are written with version 1 and an upper-case
 * fiscal code, and every lookup upper-cases the code it is given. Raise is the version check a
 * save runs before it writes.
 */
#include "declaration/ZurDeclarationRegistry.h"

#include "db/FamilySchema.h"
#include "db/VxSQLConnection.h"
#include "db/ZurQuery.h"
#include "platform/ZurError.h"

#include <algorithm>
#include <limits>

namespace {

// These names go to CreateMissingTable, but the SQL below spells the same names out literally, so
// a rename must change both.
constexpr const char* kTable = "tzur_dichiarazioni";
constexpr const char* kCounterTable = "tzur_contatori";
// One counter of declaration ids for every program and year: ids are unique
// across all of them.
constexpr const char* kIdCounter = "IIRAPID";

QString Q(const char* text) {
  return QString::fromLatin1(text);
}

} // namespace

TZurDeclarationRegistry::TZurDeclarationRegistry(TVxSQLConnection& connection, const QString& program,
                                                 int year)
    : m_connection(connection), m_program(program.toLower()), m_year(year) {}

// storedMaxId runs only inside the if. Example: no counter yet, largest stored id 40 and largest
// registered id 37, so the counter is set to 40 and NextId then gives at least 41.
void TZurDeclarationRegistry::Ensure(const std::function<int()>& storedMaxId) {
  TFamilySchema::CreateMissingTable(m_connection, Q(kTable));
  TFamilySchema::CreateMissingTable(m_connection, Q(kCounterTable));
  if (Counter() == 0) RaiseCounter(std::max(storedMaxId(), MaxId()));
}

// A missing row and a row holding 0 both read as 0.
int TZurDeclarationRegistry::Counter() {
  TZurQuery q(m_connection);
  q.SetSQL(Q("SELECT ivalore FROM tzur_contatori WHERE snome = :N"));
  q.ParamByName(Q("N")).SetString(Q(kIdCounter));
  q.Open();
  return q.Eof() ? 0 : int(q.Fields(0).AsInteger());
}

// Example: stored 40 and value 35 keeps 40; value 45 stores 45.
void TZurDeclarationRegistry::RaiseCounter(int value) {
  // One statement, so that two workstations raising it at once both count:
  // the larger value stays whichever comes second.
  TZurQuery q(m_connection);
  q.SetSQL(Q("INSERT INTO tzur_contatori (snome, ivalore) VALUES (:N, :V) ON CONFLICT (snome) DO UPDATE SET "
             "ivalore = CASE WHEN excluded.ivalore > tzur_contatori.ivalore THEN excluded.ivalore ELSE "
             "tzur_contatori.ivalore END"));
  q.ParamByName(Q("N")).SetString(Q(kIdCounter));
  q.ParamByName(Q("V")).SetInteger(value);
  q.ExecSQL();
}

// The sum is in 64 bits, so a counter at the int maximum yields max + 1 for the check to refuse
// instead of overflowing. Example: counter 12, atLeast 9 and MaxId 15 give 16, and the counter
// becomes 16.
int TZurDeclarationRegistry::NextId(int atLeast) {
  const qint64 next = std::max<qint64>({qint64(Counter()) + 1, atLeast, qint64(MaxId()) + 1});
  if (next > std::numeric_limits<qint32>::max())
    throw EZurError(QStringLiteral("Identificativo di dichiarazione non valido: %1.").arg(next));
  RaiseCounter(int(next));
  return int(next);
}

std::map<int, TZurDeclarationRegistry::TEntry> TZurDeclarationRegistry::Entries() {
  TZurQuery q(m_connection);
  q.SetSQL(Q(
      "SELECT iirapid, iversione, scodfiscale FROM tzur_dichiarazioni WHERE sprogramma = :P AND ianno = :A"));
  q.ParamByName(Q("P")).SetString(m_program);
  q.ParamByName(Q("A")).SetInteger(m_year);
  q.Open();
  std::map<int, TEntry> entries;
  for (; !q.Eof(); q.Next())
    entries[int(q.Fields(0).AsInteger())] = {int(q.Fields(1).AsInteger()), q.Fields(2).AsString()};
  return entries;
}

// An id registered under another program or year gives nothing, just like an unknown id.
std::optional<TZurDeclarationRegistry::TEntry> TZurDeclarationRegistry::Entry(int id) {
  TZurQuery q(m_connection);
  q.SetSQL(Q("SELECT iversione, scodfiscale FROM tzur_dichiarazioni WHERE iirapid = :ID AND sprogramma = :P "
             "AND ianno = :A"));
  q.ParamByName(Q("ID")).SetInteger(id);
  q.ParamByName(Q("P")).SetString(m_program);
  q.ParamByName(Q("A")).SetInteger(m_year);
  q.Open();
  if (q.Eof()) return std::nullopt;
  return TEntry{int(q.Fields(0).AsInteger()), q.Fields(1).AsString()};
}

// ON CONFLICT DO NOTHING turns a duplicate into zero rows affected, so false means nothing was
// inserted, not an error.
bool TZurDeclarationRegistry::Adopt(int id, const QString& fiscalCode) {
  return InsertRow(id, fiscalCode, true);
}

// The code is upper-cased here and in every lookup, which makes the fiscal-code checks blind to
// case. Without unlessPresent a duplicate reaches the database as an error.
bool TZurDeclarationRegistry::InsertRow(int id, const QString& fiscalCode, bool unlessPresent) {
  TZurQuery q(m_connection);
  q.SetSQL(Q("INSERT INTO tzur_dichiarazioni (iirapid, sprogramma, ianno, scodfiscale, iversione) "
             "VALUES (:ID, :P, :A, :CF, 1)") +
           (unlessPresent ? Q(" ON CONFLICT DO NOTHING") : QString()));
  q.ParamByName(Q("ID")).SetInteger(id);
  q.ParamByName(Q("P")).SetString(m_program);
  q.ParamByName(Q("A")).SetInteger(m_year);
  q.ParamByName(Q("CF")).SetString(fiscalCode.toUpper());
  q.ExecSQL();
  return q.RowsAffected() == 1;
}

// On SQLite this returns at once and relies on the write transaction. Elsewhere the lock lasts
// until the caller's transaction ends.
void TZurDeclarationRegistry::LockForCreation() {
  if (m_connection.Dialect().IsSQLite()) return;
  TZurQuery q(m_connection);
  q.SetSQL(Q("LOCK TABLE tzur_dichiarazioni IN SHARE ROW EXCLUSIVE MODE"));
  q.ExecSQL();
}

int TZurDeclarationRegistry::IdOfFiscalCode(const QString& fiscalCode) {
  TZurQuery q(m_connection);
  q.SetSQL(
      Q("SELECT iirapid FROM tzur_dichiarazioni WHERE sprogramma = :P AND ianno = :A AND scodfiscale = :CF"));
  q.ParamByName(Q("P")).SetString(m_program);
  q.ParamByName(Q("A")).SetInteger(m_year);
  q.ParamByName(Q("CF")).SetString(fiscalCode.toUpper());
  q.Open();
  return q.Eof() ? 0 : int(q.Fields(0).AsInteger());
}

// There is no program or year filter: the maximum covers the whole table, so ids stay unique
// across programs. COALESCE turns an empty table into 0.
int TZurDeclarationRegistry::MaxId() {
  TZurQuery q(m_connection);
  q.SetSQL(Q("SELECT COALESCE(MAX(iirapid), 0) FROM tzur_dichiarazioni"));
  q.Open();
  return q.Eof() ? 0 : int(q.Fields(0).AsInteger());
}

void TZurDeclarationRegistry::Insert(int id, const QString& fiscalCode) {
  InsertRow(id, fiscalCode, false);
}

TZurDeclarationRegistry::TRaise TZurDeclarationRegistry::Raise(int id, int loaded,
                                                               const QString& fiscalCode) {
  // One statement decides: a workstation that raised the version first, or
  // that deleted the declaration and registered another under its id, makes
  // this one match no row, whichever engine and isolation.
  TZurQuery q(m_connection);
  q.SetSQL(Q("UPDATE tzur_dichiarazioni SET iversione = iversione + 1 WHERE iirapid = :ID AND iversione = :V "
             "AND sprogramma = :P AND ianno = :A AND scodfiscale = :CF"));
  q.ParamByName(Q("ID")).SetInteger(id);
  q.ParamByName(Q("V")).SetInteger(loaded);
  q.ParamByName(Q("P")).SetString(m_program);
  q.ParamByName(Q("A")).SetInteger(m_year);
  q.ParamByName(Q("CF")).SetString(fiscalCode.toUpper());
  q.ExecSQL();
  if (q.RowsAffected() == 1) return TRaise::Raised;
  // This is reached only when nothing was updated. The same keys without the version separate a
  // changed version (a row is found) from a deleted or replaced declaration (no row).
  TZurQuery s(m_connection);
  s.SetSQL(
      Q("SELECT iversione FROM tzur_dichiarazioni WHERE iirapid = :ID AND sprogramma = :P AND ianno = :A "
        "AND scodfiscale = :CF"));
  s.ParamByName(Q("ID")).SetInteger(id);
  s.ParamByName(Q("P")).SetString(m_program);
  s.ParamByName(Q("A")).SetInteger(m_year);
  s.ParamByName(Q("CF")).SetString(fiscalCode.toUpper());
  s.Open();
  return s.Eof() ? TRaise::Missing : TRaise::Changed;
}

// Deletes by id alone, whatever the program or year.
void TZurDeclarationRegistry::Remove(int id) {
  TZurQuery q(m_connection);
  q.SetSQL(Q("DELETE FROM tzur_dichiarazioni WHERE iirapid = :ID"));
  q.ParamByName(Q("ID")).SetInteger(id);
  q.ExecSQL();
  // A database whose counter was started by an older run, or behind an id
  // that another program registered, still never gives this one again.
  RaiseCounter(id);
}
