// Fiscal store budgets, measured on a release build with an SQLite file:
//   loading the five declaration datasets of 1,000 declarations, every field
//   filled (about 550,000 stored rows)      <= 2 x the five ordered load
//                                               statements read column by
//                                               column with forward-only
//                                               queries, measured in the same run
//   saving one modified declaration among them          <= 100 ms
//   the same save as one transaction over the five datasets, with the
//   declaration's version raised          <= 1.2 x five saves of their own,
//                                               measured in the same run
//   peak resident memory with the 1,000 declarations loaded <= 200 MB
//   reading one declaration's rows of the five datasets, in one read
//   transaction                                              <= 1.5 x the same
//                                               statements run through the
//                                               SQLite C API, every column of
//                                               every row read, in the same run
//   reloading one declaration (its five datasets read and put in place of
//   what memory holds)                     <= 50 ms and <= 1/20 of loading
//                                               every declaration, in the same run
// The "Smoke" cases run the same code on five declarations for the test suite.

#include "dataset/ClientDataSet.h"
#include "dataset/DataPacket.h"
#include "db/FamilySchema.h"
#include "db/VxSQLConnection.h"
#include "db/VxTransaction.h"
#include "db/ZurQuery.h"
#include "declaration/ZurDeclarationRegistry.h"
#include "store/NymDBCds.h"

#if __has_include("declaration/ZurCatalogue.h")
#include "declaration/ZurCatalogue.h"
// Defined only when the catalogue header exists, so that Structures() uses the real structures and
// falls back to made-up ones otherwise.
#define ZUR_BENCH_CATALOGUE 1
#endif

#include <sqlite3.h>

#include <QCoreApplication>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <map>
#include <memory>
#include <vector>

namespace {

// One stored dataset: its table, its flags, its field map of "column=FIELD" entries separated by
// ';', and its fields. The id stays 0 until TBenchDatabase writes the structure.
struct TBenchStructure {
  QString table;
  bool anagrafica = false;
  bool mapReadOnly = false;
  QString map;
  std::vector<TDataPacketField> fields;
  qint64 id = 0;
};

// The five declaration structures: the catalogue's when it is there,
// otherwise made-up ones of the same shape.
std::vector<TBenchStructure> Structures() {
  std::vector<TBenchStructure> out;
#ifdef ZUR_BENCH_CATALOGUE
  for (const TZurDataSetDecl& decl : TZurCatalogue::StoredDataSets())
    out.push_back({decl.TableName(), decl.anagrafica, decl.mapReadOnly, QString::fromLatin1(decl.fieldMap),
                   TZurCatalogue::Structure(decl)});
#else
  const auto make = [](const char* table, const char* page, int strings, int integers, int amounts,
                       int dates) {
    // Every made-up structure starts with the four key fields, then adds numbered fields of each
    // type. For example, page "IK" names its fourth string field "SIKCAMPO3".
    TBenchStructure s;
    s.table = QString::fromLatin1(table);
    s.fields = {{QStringLiteral("IFISRIGO"), TFieldType::Integer},
                {QStringLiteral("IAFIID"), TFieldType::Integer},
                {QStringLiteral("IIRAPID"), TFieldType::Integer},
                {QStringLiteral("SIRAPCODFIS"), TFieldType::String, 16}};
    const QString p = QString::fromLatin1(page);
    for (int i = 0; i < strings; ++i)
      s.fields.push_back({QStringLiteral("S%1CAMPO%2").arg(p).arg(i), TFieldType::String, 100});
    for (int i = 0; i < integers; ++i)
      s.fields.push_back({QStringLiteral("I%1CAMPO%2").arg(p).arg(i), TFieldType::Integer});
    for (int i = 0; i < amounts; ++i)
      s.fields.push_back({QStringLiteral("F%1CAMPO%2").arg(p).arg(i), TFieldType::Amount, 2, 18});
    for (int i = 0; i < dates; ++i)
      s.fields.push_back({QStringLiteral("D%1CAMPO%2").arg(p).arg(i), TFieldType::Date});
    // The default map links the taxpayer column saficodfiscale to SIRAPCODFIS and is read-only, so
    // that field is kept out of the stored rows.
    s.map = QStringLiteral("saficodfiscale=SIRAPCODFIS");
    s.mapReadOnly = true;
    return s;
  };
  // Only the frontespizio is anagrafica. It gets a denomination field and a writable map of two
  // entries.
  out.push_back(make("TFRNT_FRONTESPIZIO", "IRAP", 80, 5, 2, 6));
  out.back().fields.push_back({QStringLiteral("SIRAPDENOM"), TFieldType::String, 100});
  out.back().anagrafica = true;
  out.back().mapReadOnly = false;
  out.back().map = QStringLiteral("saficodfiscale=SIRAPCODFIS;safidenominazione=SIRAPDENOM");
  out.push_back(make("TQIK_QUADROIK", "IK", 2, 2, 49, 0));
  out.push_back(make("TQIR_QUADROIR", "IR", 2, 5, 102, 0));
  out.push_back(make("TQIRV_QUADROIR_VAR", "IRV", 4, 12, 0, 0));
  out.push_back(make("TQIS_QUADROIS", "IS", 4, 15, 250, 0));
#endif
  // For the made-up structures, the stored rows per declaration are 94 + 54 + 110 + 17 + 270 =
  // 545, which gives about 545,000 rows for 1,000 declarations.
  return out;
}

// The store's own load statement (TNymDBCds), for the raw comparison.
const char* const kLoadRows =
    "SELECT crf.*, afi.*, fis.sFisFieldName, fis.iFisRigo, fis.iFisValue, fis.fFisValue, fis.sFisValue, "
    "fis.dFisValue FROM tcrf_crofiscale crf LEFT JOIN tfis_datifiscali fis ON fis.icrfid = crf.icrfid "
    "LEFT JOIN tafi_anafiscale afi ON afi.iafiid = fis.iafiid WHERE COALESCE(crf.icrfanno, 0) = :ICRFANNO "
    "AND (COALESCE(crf.icrfmese, 0) = :ICRFMESE OR :ICRFMESE = -1) AND Lower(crf.scrfprogramma) = "
    ":SCRFPROGRAMMA AND fis.icdsid = :ICDSID AND (fis.iafiid = :IAFIID OR :IAFIID = -1) ORDER BY "
    "fis.ifisrigo";

// Columns the store keeps out of the rows: its keys and what the field map
// puts in the taxpayer entry.
bool StoredAsRow(const TDataPacketField& f, const QString& map) {
  // Calculated fields never get a stored row.
  if (f.calculated) return false;
  const QString name = f.name.toLower();
  // The names are compared in lower case. IIRAPID is not listed here, so it is stored as a row.
  if (name == QLatin1String("iafiid") || name == QLatin1String("ifisrigo")) return false;
  // Either side of an entry excludes a field: with "saficodfiscale=SIRAPCODFIS", SIRAPCODFIS is
  // not stored as a row.
  for (const QString& entry : map.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    const QStringList parts = entry.split(QLatin1Char('='));
    if (parts.value(0).trimmed().toLower() == name || parts.value(1).trimmed().toLower() == name)
      return false;
  }
  return true;
}

// A family database with n declarations, every stored field of every dataset
// filled. Written with plain statements: the same rows the store writes,
// without holding the datasets in memory (the memory budget is the load's).
class TBenchDatabase {
public:
  explicit TBenchDatabase(int declarations) : m_declarations(declarations) {
    // The file lives in this object's temporary directory. m_dir is declared before m_connection,
    // so the connection closes before the directory is removed.
    m_connection.SetDatabaseUrl(QStringLiteral("sqlite:") + m_dir.filePath(QStringLiteral("zur24.sqlite")));
    if (!m_connection.Open()) qFatal("%s", qPrintable(m_connection.LastError()));
    TFamilySchema::Create(m_connection, false);
    // Each structure must be written before Fill runs, because every inserted row carries the id
    // that WriteStructure returns.
    m_structures = Structures();
    for (TBenchStructure& s : m_structures) {
      TClientDataSet structure;
      for (const TDataPacketField& f : s.fields)
        structure.AddFieldDef(f.name, f.type,
                              f.type == TFieldType::String || f.type == TFieldType::Amount ? f.size : -1,
                              f.calculated);
      // The program "zur", year 2024 and 0 are the same values the store is built with and the
      // load statements filter on.
      s.id = TNymDBCds::WriteStructure(m_connection, QStringLiteral("zur"), 2024, 0, s.table, structure,
                                       s.anagrafica, s.mapReadOnly, s.map);
    }
    Fill();
  }

  TVxSQLConnection& Connection() { return m_connection; }
  QString File() const { return m_dir.filePath(QStringLiteral("zur24.sqlite")); }
  const std::vector<TBenchStructure>& StructureList() const { return m_structures; }
  int Declarations() const { return m_declarations; }
  qint64 Rows() const { return m_rows; }

private:
  void Fill() {
    // All inserts and both counter updates are done in one transaction, committed at the end.
    TVxTransaction t(m_connection);
    t.StartTransaction();
    TZurQuery period(m_connection);
    period.SetSQL(QStringLiteral("SELECT icrfid FROM pnym_getcrofiscale('zur', 2024, NULL)"));
    period.Open();
    // Only the first column of the first row is used. That icrfid becomes the period of every
    // taxpayer entry and row.
    const qint64 icrfid = period.Fields(0).AsInteger();
    period.Close();

    QSqlQuery afi(m_connection.Database());
    afi.prepare(
        QStringLiteral("INSERT INTO tafi_anafiscale (iafiid, icrfid, saficodfiscale, safidenominazione) "
                       "VALUES (?, ?, ?, ?)"));
    // Taxpayer entries get ids 1 to n. Their code is "CF" followed by the index padded to 14
    // digits, so d = 5 gives "CF00000000000005".
    for (int d = 0; d < m_declarations; ++d) {
      afi.bindValue(0, d + 1);
      afi.bindValue(1, icrfid);
      afi.bindValue(2, QStringLiteral("CF%1").arg(d, 14, 10, QLatin1Char('0')));
      afi.bindValue(3, QStringLiteral("Istituto comprensivo numero %1").arg(d));
      if (!afi.exec()) qFatal("tafi: %s", qPrintable(afi.lastError().text()));
    }

    QSqlQuery fis(m_connection.Database());
    fis.prepare(
        QStringLiteral("INSERT INTO tfis_datifiscali (icdsid, icrfid, iafiid, ifisrigo, sfisfieldname, "
                       "sfisvalue, ifisvalue, ffisvalue, dfisvalue) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // These are typed nulls. Each row fills only the value column of its field's type and binds
    // NULL of the proper type in the other three.
    const QVariant nullText(QMetaType::fromType<QString>());
    const QVariant nullInt(QMetaType::fromType<qlonglong>());
    const QVariant nullDouble(QMetaType::fromType<double>());
    for (const TBenchStructure& s : m_structures) {
      for (int d = 0; d < m_declarations; ++d) {
        int i = 0;
        for (const TDataPacketField& f : s.fields) {
          // i counts every field, including the skipped ones, so a field's values follow its
          // position in the structure.
          ++i;
          if (!StoredAsRow(f, s.map)) continue;
          QVariant text = nullText, integer = nullInt, real = nullDouble, date = nullText;
          switch (f.type) {
          case TFieldType::Integer:
            // For example, d = 2 and i = 5 give 2006.
            integer = QVariant::fromValue<qlonglong>(qlonglong(d) * 1000 + i + 1);
            break;
          case TFieldType::Amount:
            // The amount is built in cents from the declaration and field numbers, so it differs
            // across both, and it is stored as a double.
            real = Currency::FromCents(qint64(d) * 100003 + i * 7 + 1).toDouble();
            break;
          case TFieldType::Float:
            real = d + 0.5;
            break;
          case TFieldType::Date:
            // The date is stored as ISO text, and its day offset wraps after 365 days: d = 400 and
            // i = 0 give 2024-02-05.
            date = QDate(2024, 1, 1).addDays((d + i) % 365).toString(Qt::ISODate);
            break;
          default:
            // String fields and any unlisted type get text cut to the field size, or to 1000
            // characters when the size is not positive, for example "Valore 3 del campo 12".
            text = QStringLiteral("Valore %1 del campo %2").arg(d).arg(i).left(f.size > 0 ? f.size : 1000);
            break;
          }
          fis.bindValue(0, s.id);
          fis.bindValue(1, icrfid);
          fis.bindValue(2, d + 1);
          // The row number equals the taxpayer id, so each declaration has exactly one row in each
          // dataset.
          fis.bindValue(3, d + 1);
          fis.bindValue(4, f.name);
          fis.bindValue(5, text);
          fis.bindValue(6, integer);
          fis.bindValue(7, real);
          fis.bindValue(8, date);
          if (!fis.exec()) qFatal("tfis: %s", qPrintable(fis.lastError().text()));
          // The count of rows written is reported as the "rows" counter.
          ++m_rows;
        }
      }
    }
    TZurQuery q(m_connection);
    // The structures' icdsrigo and the tafi_anafiscale generator are both set to n, the highest
    // row number and taxpayer id written above.
    q.SetSQL(QStringLiteral("UPDATE tcds_struttura SET icdsrigo = :N"));
    q.ParamByName(QStringLiteral("N")).SetInteger(m_declarations);
    q.ExecSQL();
    q.SetSQL(QStringLiteral("UPDATE tgen_generatori SET igenvalore = :N WHERE sgennome = 'tafi_anafiscale'"));
    q.ParamByName(QStringLiteral("N")).SetInteger(m_declarations);
    q.ExecSQL();
    t.Commit();
  }

  QTemporaryDir m_dir;
  int m_declarations;
  TVxSQLConnection m_connection;
  std::vector<TBenchStructure> m_structures;
  qint64 m_rows = 0;
};

// Emptied before main returns: connections must close while Qt's SQL
// machinery is still there.
std::map<int, std::unique_ptr<TBenchDatabase>> g_databases;

TBenchDatabase& Database(int declarations) {
  // One database is built per declaration count, at first use. Every benchmark with the same
  // argument shares it, including the changes the save benchmarks write.
  auto& db = g_databases[declarations];
  if (!db) db = std::make_unique<TBenchDatabase>(declarations);
  return *db;
}

std::unique_ptr<TNymDBCds> Store(TBenchDatabase& db) {
  // A new store is made for each benchmark, on the shared connection, with the wait display turned
  // off.
  auto store = std::make_unique<TNymDBCds>(2024, QStringLiteral("zur"), 0);
  store->SetConnection(&db.Connection());
  store->SetShowWait(false);
  return store;
}

using TDataSets = std::vector<std::unique_ptr<TClientDataSet>>;

TDataSets LoadAll(TBenchDatabase& db, TNymDBCds& store) {
  TDataSets sets;
  // The datasets come out in StructureList order. Later code relies on this, using index k for
  // both.
  for (const TBenchStructure& s : db.StructureList()) {
    sets.push_back(std::make_unique<TClientDataSet>());
    store.Load(*sets.back(), s.table);
  }
  return sets;
}

// The five load statements alone, every column of every row read.
qint64 RawStatements(TBenchDatabase& db) {
  const TParsedSql parsed = ParseNamedParameters(QString::fromLatin1(kLoadRows));
  qint64 values = 0;
  for (const TBenchStructure& s : db.StructureList()) {
    QSqlQuery q(db.Connection().Database());
    // A forward-only query keeps Qt from buffering rows for moving backwards, which would inflate
    // the raw baseline.
    q.setForwardOnly(true);
    q.prepare(parsed.driverText);
    for (int i = 0; i < parsed.positions.size(); ++i) {
      // Each placeholder position is bound by the parameter name recorded for it.
      const QString name = parsed.positions[i].toUpper();
      if (name == QLatin1String("ICDSID"))
        q.bindValue(i, s.id);
      else if (name == QLatin1String("IAFIID"))
        q.bindValue(i, -1);
      else if (name == QLatin1String("ICRFANNO"))
        q.bindValue(i, 2024);
      else if (name == QLatin1String("ICRFMESE"))
        q.bindValue(i, 0);
      else
        q.bindValue(i, QStringLiteral("zur"));
    }
    if (!q.exec()) qFatal("%s", qPrintable(q.lastError().text()));
    // The column count is read once per statement. values adds it once per row, so 3 rows of 20
    // columns add 60.
    const int columns = q.record().count();
    while (q.next()) {
      for (int c = 0; c < columns; ++c) {
        QVariant v = q.value(c);
        benchmark::DoNotOptimize(v);
      }
      values += columns;
    }
  }
  return values;
}

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

double PeakResidentMB() {
  // This reads the Linux process status file and returns -1 when it or its VmHWM line is missing.
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
  return -1;
}

void BM_LoadAllMemory(benchmark::State& state) {
  TBenchDatabase& db = Database(int(state.range(0)));
  auto store = Store(db);
  for (auto _ : state) {
    TDataSets sets = LoadAll(db, *store);
    benchmark::DoNotOptimize(sets);
    // VmHWM only ever grows within a process. The figure is therefore the highest resident size so
    // far, including building the database and any benchmark run earlier.
    state.counters["peak_MB"] = PeakResidentMB();
  }
  state.counters["rows"] = double(db.Rows());
  state.SetLabel("budget: peak resident memory <= 200 MB");
}

void BM_LoadAll(benchmark::State& state) {
  TBenchDatabase& db = Database(int(state.range(0)));
  auto store = Store(db);
  for (auto _ : state) {
    TDataSets sets = LoadAll(db, *store);
    // Freeing the loaded datasets happens outside the timed part.
    state.PauseTiming();
    sets.clear();
    state.ResumeTiming();
  }
  state.counters["rows"] = double(db.Rows());
}

void BM_RawStatements(benchmark::State& state) {
  TBenchDatabase& db = Database(int(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(RawStatements(db));
  state.counters["rows"] = double(db.Rows());
}

// Both in each iteration, so that the ratio compares like with like.
void BM_LoadRatio(benchmark::State& state) {
  TBenchDatabase& db = Database(int(state.range(0)));
  auto store = Store(db);
  double raw = 0, load = 0;
  for (auto _ : state) {
    // Each iteration runs the raw statements first and then the store's load, both timed with
    // steady_clock. For example, raw 400 ms against load 700 ms gives 1.75, inside the budget.
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(RawStatements(db));
    const auto t1 = std::chrono::steady_clock::now();
    TDataSets sets = LoadAll(db, *store);
    const auto t2 = std::chrono::steady_clock::now();
    raw += Seconds(t1 - t0);
    load += Seconds(t2 - t1);
    state.PauseTiming();
    sets.clear();
    state.ResumeTiming();
  }
  const double n = double(state.iterations());
  state.counters["raw_ms"] = 1000 * raw / n;
  state.counters["load_ms"] = 1000 * load / n;
  // The ratio is 0 when no raw time was recorded, which avoids a division by zero.
  state.counters["ratio"] = raw > 0 ? load / raw : 0;
  state.SetLabel("budget: ratio <= 2");
}

// Changes one amount and one stored text of the declaration in every dataset.
void ModifyDeclaration(TBenchDatabase& db, TDataSets& sets, int target, int round) {
  for (size_t k = 0; k < sets.size(); ++k) {
    TClientDataSet* ds = sets[k].get();
    // Locate makes the target's record the current one. If the target is missing, the benchmark
    // stops.
    if (!ds->Locate(QStringLiteral("IAFIID"), target)) qFatal("declaration %d not loaded", target);
    TField* amount = nullptr;
    TField* text = nullptr;
    for (TField* f : ds->Fields()) {
      // The first amount and the first stored string longer than 10 characters are changed. The
      // StoredAsRow check passes over mapped fields such as SIRAPCODFIS.
      if (!amount && f->DataType() == TFieldType::Amount) amount = f;
      if (!text && f->DataType() == TFieldType::String && f->Size() > 10 &&
          StoredAsRow({f->FieldName(), f->DataType(), f->Size(), 0, false}, db.StructureList()[k].map))
        text = f;
    }
    ds->Edit();
    // The values follow the round, so each save has a real change to write: round 3 writes 100003
    // cents and "Modificato 3".
    if (amount) amount->SetAsCurrency(Currency::FromCents(100000 + round));
    if (text) text->SetAsString(QStringLiteral("Modificato %1").arg(round));
    ds->Post();
  }
}

void BM_SaveOneDeclaration(benchmark::State& state) {
  TBenchDatabase& db = Database(int(state.range(0)));
  auto store = Store(db);
  TDataSets sets = LoadAll(db, *store);
  // The target is the middle declaration: 501 of 1,000, or 3 of 5.
  const int target = db.Declarations() / 2 + 1;
  int round = 0;
  for (auto _ : state) {
    // Only the five saves are timed; changing the records is not.
    state.PauseTiming();
    ModifyDeclaration(db, sets, target, ++round);
    state.ResumeTiming();
    for (size_t k = 0; k < sets.size(); ++k)
      store->Save(*sets[k], db.StructureList()[k].table);
  }
  state.SetLabel("budget: 100 ms");
}

// The declaration saved as the program saves it (one transaction over the
// five datasets, its version raised) against five saves each with a
// transaction of its own, alternately in the same run.
void BM_SaveOneTransactionRatio(benchmark::State& state) {
  TBenchDatabase& db = Database(int(state.range(0)));
  auto store = Store(db);
  TDataSets sets = LoadAll(db, *store);
  const int target = db.Declarations() / 2 + 1;
  TZurDeclarationRegistry registry(db.Connection(), store->Program(), store->Year());
  // The registry is made ready, and the target is adopted under the code "BENCH501" (for 1,000
  // declarations), so that Raise has an entry to move on.
  registry.Ensure([&store] { return store->AllocateDeclarationId() - 1; });
  const QString code = QStringLiteral("BENCH%1").arg(target);
  registry.Adopt(target, code);
  int version = registry.Entries()[target].version;
  int round = 0;
  double separate = 0, batch = 0;
  for (auto _ : state) {
    // A fresh change comes before each kind of save, and neither change falls inside a timed
    // window.
    ModifyDeclaration(db, sets, target, ++round);
    const auto t0 = std::chrono::steady_clock::now();
    for (size_t k = 0; k < sets.size(); ++k)
      store->Save(*sets[k], db.StructureList()[k].table);
    const auto t1 = std::chrono::steady_clock::now();
    ModifyDeclaration(db, sets, target, ++round);
    const auto t2 = std::chrono::steady_clock::now();
    {
      // The version raise goes through the batch's connection, so it falls in the same transaction
      // as the five saves.
      TNymDBCds::TBatch one(*store);
      TZurDeclarationRegistry(one.Connection(), store->Program(), store->Year()).Raise(target, version, code);
      for (size_t k = 0; k < sets.size(); ++k)
        one.Save(*sets[k], db.StructureList()[k].table);
      one.Commit();
      // The count follows each committed raise, so the next round's Raise gets the version now
      // stored.
      ++version;
    }
    const auto t3 = std::chrono::steady_clock::now();
    separate += Seconds(t1 - t0);
    batch += Seconds(t3 - t2);
  }
  const double n = double(state.iterations());
  state.counters["separate_ms"] = 1000 * separate / n;
  state.counters["one_tx_ms"] = 1000 * batch / n;
  // For example, 40 ms for the five separate saves against 46 ms for one transaction gives 1.15,
  // inside the 1.2 budget.
  state.counters["ratio"] = separate > 0 ? batch / separate : 0;
  state.SetLabel("budget: ratio <= 1.2");
}

// The statement the store reads one taxpayer entry's rows with: the columns
// the rows are made of and, after them, the columns of tafi_anafiscale that
// the structure's field map names (%1).
const char* const kLoadTaxpayerRows =
    "SELECT fis.sFisFieldName, fis.iFisRigo, afi.iafiid, fis.sFisValue, fis.iFisValue, fis.fFisValue, "
    "fis.dFisValue%1 FROM tfis_datifiscali fis INDEXED BY ix_fis_anafiscale INNER JOIN tcrf_crofiscale crf "
    "ON "
    "crf.icrfid = fis.icrfid LEFT JOIN tafi_anafiscale afi ON afi.iafiid = fis.iafiid WHERE fis.iafiid = ?1 "
    "AND fis.icdsid = ?2 AND COALESCE(crf.icrfanno, 0) = 2024 AND (COALESCE(crf.icrfmese, 0) = 0 OR 0 = -1) "
    "AND Lower(crf.scrfprogramma) = 'zur' ORDER BY fis.ifisrigo";

// This adds ", afi.<column>" for each map entry. It skips entries whose field side holds '+',
// repeated columns, and iafiid, which is already selected. The frontespizio map gives ",
// afi.saficodfiscale, afi.safidenominazione".
QString TaxpayerRowsText(const TBenchStructure& s) {
  QStringList columns;
  QString mapped;
  for (const QString& entry : s.map.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    const QStringList parts = entry.split(QLatin1Char('='));
    const QString column = parts.value(0).trimmed().toLower();
    if (parts.value(1).contains(QLatin1Char('+')) || columns.contains(column) ||
        column == QLatin1String("iafiid"))
      continue;
    columns << column;
    mapped += QStringLiteral(", afi.") + column;
  }
  // An empty map leaves the statement with its seven row columns.
  return QString::fromLatin1(kLoadTaxpayerRows).arg(mapped);
}

// One declaration's rows of the five datasets through the SQLite C API,
// every column of every row read; the statements are prepared once.
class TCApiReader {
public:
  // The file is opened read-only, and one statement is prepared per structure in list order, so
  // m_statements[k] matches StructureList()[k].
  TCApiReader(const QString& file, const std::vector<TBenchStructure>& structures) {
    if (sqlite3_open_v2(file.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
      qFatal("sqlite3_open_v2: %s", sqlite3_errmsg(m_db));
    for (const TBenchStructure& s : structures) {
      sqlite3_stmt* statement = nullptr;
      if (sqlite3_prepare_v2(m_db, TaxpayerRowsText(s).toUtf8().constData(), -1, &statement, nullptr) !=
          SQLITE_OK)
        qFatal("sqlite3_prepare_v2: %s", sqlite3_errmsg(m_db));
      m_statements.push_back(statement);
    }
  }
  ~TCApiReader() {
    // The statements are finalized before the connection is closed.
    for (sqlite3_stmt* statement : m_statements)
      sqlite3_finalize(statement);
    sqlite3_close(m_db);
  }
  qint64 Read(const TBenchDatabase& db, int afiId) {
    qint64 values = 0;
    for (size_t k = 0; k < db.StructureList().size(); ++k) {
      sqlite3_stmt* statement = m_statements[k];
      // Resetting lets the prepared statement run again. The two binds below replace the previous
      // taxpayer and structure ids.
      sqlite3_reset(statement);
      sqlite3_bind_int64(statement, 1, afiId);
      sqlite3_bind_int64(statement, 2, db.StructureList()[k].id);
      while (sqlite3_step(statement) == SQLITE_ROW) {
        const int columns = sqlite3_column_count(statement);
        for (int c = 0; c < columns; ++c) {
          // Each column is read by its stored type. Text and blob columns both go through
          // sqlite3_column_text, and NULLs read nothing.
          switch (sqlite3_column_type(statement, c)) {
          case SQLITE_INTEGER:
            benchmark::DoNotOptimize(sqlite3_column_int64(statement, c));
            break;
          case SQLITE_FLOAT:
            benchmark::DoNotOptimize(sqlite3_column_double(statement, c));
            break;
          case SQLITE_NULL:
            break;
          default:
            benchmark::DoNotOptimize(sqlite3_column_text(statement, c));
            break;
          }
        }
        values += columns;
      }
    }
    return values;
  }

private:
  sqlite3* m_db = nullptr;
  std::vector<sqlite3_stmt*> m_statements;
};

// One declaration read as the program reads it when it is opened (the five
// tables in one read transaction), against the same statements through the
// C API, alternately in the same run.
void BM_ReadOneDeclarationRatio(benchmark::State& state) {
  TBenchDatabase& db = Database(int(state.range(0)));
  auto store = Store(db);
  TCApiReader direct(db.File(), db.StructureList());
  // Read into the same datasets each time, as the program does.
  TDataSets into;
  for (size_t k = 0; k < db.StructureList().size(); ++k)
    into.push_back(std::make_unique<TClientDataSet>());
  double capi = 0, read = 0;
  int n = 0;
  for (auto _ : state) {
    // Stepping by 37 modulo n changes the declaration every iteration: with 5 declarations the ids
    // run 1, 3, 5, 2, 4.
    const int afiId = 1 + (n++ * 37) % db.Declarations();
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(direct.Read(db, afiId));
    const auto t1 = std::chrono::steady_clock::now();
    {
      // The five reads share the read transaction this scope holds.
      TNymDBCds::TReading reading(*store);
      for (size_t k = 0; k < db.StructureList().size(); ++k) {
        store->ReadTaxpayerRows(*into[k], db.StructureList()[k].table, afiId);
        // Each declaration has exactly one record per dataset, so any other count stops the
        // benchmark.
        if (into[k]->RecordCount() != 1) qFatal("declaration %d not read", afiId);
      }
    }
    const auto t2 = std::chrono::steady_clock::now();
    capi += Seconds(t1 - t0);
    read += Seconds(t2 - t1);
  }
  const double iterations = double(state.iterations());
  state.counters["capi_ms"] = 1000 * capi / iterations;
  state.counters["store_ms"] = 1000 * read / iterations;
  state.counters["ratio"] = capi > 0 ? read / capi : 0;
  state.SetLabel("budget: ratio <= 1.5");
}

// Reloading one declaration (its five datasets read in one read transaction
// and put in place of what the loaded datasets hold) against loading every
// declaration, in the same run.
void BM_ReloadRatio(benchmark::State& state) {
  TBenchDatabase& db = Database(int(state.range(0)));
  auto store = Store(db);
  TDataSets into;
  for (size_t k = 0; k < db.StructureList().size(); ++k)
    into.push_back(std::make_unique<TClientDataSet>());
  double reload = 0, load = 0;
  int n = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    // A full load is taken every iteration, both as the yardstick and as fresh data for the
    // replacement.
    TDataSets sets = LoadAll(db, *store);
    const auto t1 = std::chrono::steady_clock::now();
    const int afiId = 1 + (n++ * 37) % db.Declarations();
    {
      TNymDBCds::TReading reading(*store);
      for (size_t k = 0; k < sets.size(); ++k)
        store->ReadTaxpayerRows(*into[k], db.StructureList()[k].table, afiId);
    }
    for (size_t k = 0; k < sets.size(); ++k)
      sets[k]->ReplaceRecords(QStringLiteral("IAFIID"), afiId, *into[k]);
    const auto t2 = std::chrono::steady_clock::now();
    load += Seconds(t1 - t0);
    reload += Seconds(t2 - t1);
    state.PauseTiming();
    // After the replacement the frontespizio must still hold one record per declaration.
    if (sets[0]->RecordCount() != db.Declarations()) qFatal("reload lost or doubled records");
    sets.clear();
    state.ResumeTiming();
  }
  const double iterations = double(state.iterations());
  state.counters["loadall_ms"] = 1000 * load / iterations;
  state.counters["reload_ms"] = 1000 * reload / iterations;
  // A budget of 0.05 means the reload may take at most 1/20 of loading every declaration.
  state.counters["ratio"] = load > 0 ? reload / load : 0;
  state.SetLabel("budget: reload <= 50 ms and ratio <= 0.05");
}

} // namespace

// The ratio benchmarks have fixed iteration counts. Their "Smoke" forms share a 5-declaration
// database built at first use.
BENCHMARK(BM_ReadOneDeclarationRatio)->Arg(1000)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadOneDeclarationRatio)->Name("BM_ReadOneDeclarationRatio_Smoke")->Arg(5)->Iterations(2);
BENCHMARK(BM_ReloadRatio)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReloadRatio)->Name("BM_ReloadRatio_Smoke")->Arg(5)->Iterations(1);
BENCHMARK(BM_LoadAllMemory)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAll)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawStatements)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadRatio)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveOneDeclaration)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveOneTransactionRatio)->Arg(1000)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_LoadAllMemory)->Name("BM_LoadAllMemory_Smoke")->Arg(5)->Iterations(1);
BENCHMARK(BM_LoadRatio)->Name("BM_LoadRatio_Smoke")->Arg(5);
BENCHMARK(BM_SaveOneDeclaration)->Name("BM_SaveOneDeclaration_Smoke")->Arg(5);
BENCHMARK(BM_SaveOneTransactionRatio)->Name("BM_SaveOneTransactionRatio_Smoke")->Arg(5);

// The Qt SQL drivers want an application object.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  // The program exits with 1 when a command-line argument is not a benchmark flag.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Destroying the databases closes their connections and removes their temporary directories.
  g_databases.clear();
  return 0;
}
