#include "store/NymDBCds.h"

#include "db/KeptStatement.h"
#include "db/VxSQLConnection.h"
#include "db/ZurQuery.h"
#include "db/nymUUtil.h"
#include "platform/Platform.h"
#include "platform/ZurError.h"
#include "store/NymDBCdsPrivate.h"

#include <QHash>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>
#include <exception>
#include <functional>
#include <limits>
#include <optional>

using namespace zurstore;

namespace {

// --- values read from the database ----------------------------------------------------

bool IsIntegerType(int typeId) {
  switch (typeId) {
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::LongLong:
  case QMetaType::ULongLong:
  case QMetaType::Short:
  case QMetaType::UShort:
    return true;
  default:
    return false;
  }
}

bool IsFloatType(int typeId) {
  return typeId == QMetaType::Double || typeId == QMetaType::Float;
}

std::optional<qint64> WholeNumberOf(const QVariant& v) {
  const int type = v.typeId();
  if (IsIntegerType(type)) {
    if (type == QMetaType::ULongLong && v.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
      return std::nullopt;
    return v.toLongLong();
  }
  if (IsFloatType(type)) {
    const double d = v.toDouble();
    if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 9.0e15) return std::nullopt;
    return qint64(d);
  }
  if (type == QMetaType::QString) {
    bool ok = false;
    const qint64 n = v.toString().trimmed().toLongLong(&ok);
    if (ok) return n;
  }
  return std::nullopt;
}

std::optional<qint32> IntegerOf(const QVariant& v) {
  const auto n = WholeNumberOf(v);
  if (!n || *n < std::numeric_limits<qint32>::min() || *n > std::numeric_limits<qint32>::max())
    return std::nullopt;
  return qint32(*n);
}

std::optional<double> DoubleOf(const QVariant& v) {
  const int type = v.typeId();
  double d = 0;
  if (IsFloatType(type) || IsIntegerType(type)) {
    d = v.toDouble();
  } else if (type == QMetaType::QString) {
    bool ok = false;
    d = v.toString().trimmed().toDouble(&ok);
    if (!ok) return std::nullopt;
  } else {
    return std::nullopt;
  }
  if (!std::isfinite(d)) return std::nullopt;
  return d;
}

std::optional<Currency> CurrencyOf(const QVariant& v) {
  if (v.typeId() == QMetaType::QString) {
    if (auto c = Currency::Parse(v.toString())) return c;
  }
  const auto d = DoubleOf(v);
  if (!d) return std::nullopt;
  try {
    return Currency::FromDouble(*d);
  } catch (const EZurError&) {
    return std::nullopt;
  }
}

std::optional<QDate> DateOf(const QVariant& v) {
  switch (v.typeId()) {
  case QMetaType::QDate:
    if (v.toDate().isValid()) return v.toDate();
    return std::nullopt;
  case QMetaType::QDateTime:
    if (v.toDateTime().isValid()) return v.toDateTime().date();
    return std::nullopt;
  case QMetaType::QString: {
    // SQLite keeps dates as ISO text; anything else in the column is no date,
    // however a lenient parser might read it.
    const QString text = v.toString().trimmed();
    if (text.size() < 10) return std::nullopt;
    const bool tail = text.size() == 10 || text[10] == QLatin1Char('T') || text[10] == QLatin1Char(' ');
    const QDate d = QDate::fromString(text.left(10), Qt::ISODate);
    if (!tail || !d.isValid()) return std::nullopt;
    return d;
  }
  default:
    return std::nullopt;
  }
}

QString TextOf(const QVariant& v) {
  switch (v.typeId()) {
  case QMetaType::QString:
    return v.toString();
  case QMetaType::Double:
  case QMetaType::Float:
    return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
  case QMetaType::QDate:
    return v.toDate().toString(Qt::ISODate);
  case QMetaType::QByteArray:
    return QString::fromUtf8(v.toByteArray());
  default:
    return v.toString();
  }
}

// Sets a field from a non-null column value; false when the value is not of
// the field's kind.
bool AssignColumn(TField& field, const QVariant& v) {
  switch (field.DataType()) {
  case TFieldType::String:
  case TFieldType::Memo:
  case TFieldType::Blob:
    field.SetAsString(TextOf(v));
    return true;
  case TFieldType::Integer:
    if (const auto i = IntegerOf(v)) {
      field.SetAsInteger(*i);
      return true;
    }
    return false;
  case TFieldType::Amount:
    if (const auto c = CurrencyOf(v)) {
      field.SetAsCurrency(*c);
      return true;
    }
    return false;
  case TFieldType::Float:
    if (const auto d = DoubleOf(v)) {
      field.SetAsFloat(*d);
      return true;
    }
    return false;
  case TFieldType::Date:
    if (const auto d = DateOf(v)) {
      field.SetAsDate(*d);
      return true;
    }
    return false;
  }
  return false;
}

QString KindText(TFieldType type) {
  switch (type) {
  case TFieldType::Integer:
    return QStringLiteral("un numero intero");
  case TFieldType::Amount:
    return QStringLiteral("un importo");
  case TFieldType::Float:
    return QStringLiteral("un numero");
  case TFieldType::Date:
    return QStringLiteral("una data");
  default:
    return QStringLiteral("un testo");
  }
}

[[noreturn]] void ThrowBadValue(const QString& tableName, qint64 row, const TField& field,
                                const QVariant& v) {
  throw EZurError(QStringLiteral("Impossibile caricare %1: il valore \"%2\" del campo %3 (riga %4) non è %5.")
                      .arg(tableName, TextOf(v), field.FieldName())
                      .arg(row)
                      .arg(KindText(field.DataType())),
                  EZurError::Kind::Field);
}

int ColumnIndex(const QSqlRecord& record, const QString& name) {
  for (int i = 0; i < record.count(); ++i)
    if (record.fieldName(i).compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

// --- load ----------------------------------------------------------------------------

// Wait window and cursor, shown only on request and put back in every case.
class TLoadWait {
public:
  explicit TLoadWait(bool show) : m_show(show) {
    if (!m_show) return;
    Platform().ShowWaitWindow(true);
    Platform().SetWaitCursor(true);
    Platform().ProcessMessages();
  }
  ~TLoadWait() {
    if (!m_show) return;
    try {
      Platform().SetWaitCursor(false);
      Platform().ShowWaitWindow(false);
    } catch (...) {
      // A window that cannot close must not replace the load's own outcome.
    }
  }
  TLoadWait(const TLoadWait&) = delete;
  TLoadWait& operator=(const TLoadWait&) = delete;

private:
  bool m_show;
};

class TControlsOff {
public:
  explicit TControlsOff(TClientDataSet& dataSet) : m_dataSet(dataSet) { m_dataSet.DisableControls(); }
  ~TControlsOff() { m_dataSet.EnableControls(); }
  TControlsOff(const TControlsOff&) = delete;
  TControlsOff& operator=(const TControlsOff&) = delete;

private:
  TClientDataSet& m_dataSet;
};

// Makes the dataset's records of the rows a load statement has found. It is
// the one hot path of the store (half a million rows for a school's
// declarations): reading only the columns a row needs, by index, keeps it
// close to the cost of fetching the rows at all. TRows gives Next() (false
// after the last row, throwing when the fetch breaks off), IsNull(column) and
// Value(column); columnOf the index of a column by its name in lower case,
// -1 when the statement lacks it.
template <typename TRows>
void ReadRowsFrom(TRows& q, TClientDataSet& dataSet, const QString& tableName, const TCdsParams& params,
                  const std::function<int(const QString&)>& columnOf,
                  const std::function<void(qint64)>& observer);

// The rows of a QSqlQuery that has run.
struct TQueryRows {
  QSqlQuery& q;
  bool Next() {
    if (q.next()) return true;
    // A fetch that broke off must not pass for the end of the rows.
    const QSqlError error = q.lastError();
    if (error.isValid() && error.type() != QSqlError::NoError)
      throw EZurError(DriverMessage(error), EZurError::Kind::Database);
    return false;
  }
  bool IsNull(int column) const { return q.isNull(column); }
  QVariant Value(int column) const { return q.value(column); }
};

// The value of each named parameter of the load statements.
QVariant LoadParameter(const QString& name, const TCdsParams& params, const QString& program, int year,
                       int month, qint64 afiId) {
  if (name.compare(Q("ICDSID"), Qt::CaseInsensitive) == 0) return QVariant::fromValue<qlonglong>(params.id);
  if (name.compare(Q("IAFIID"), Qt::CaseInsensitive) == 0) return QVariant::fromValue<qlonglong>(afiId);
  if (name.compare(Q("ICRFANNO"), Qt::CaseInsensitive) == 0) return QVariant::fromValue<qlonglong>(year);
  if (name.compare(Q("ICRFMESE"), Qt::CaseInsensitive) == 0) return QVariant::fromValue<qlonglong>(month);
  if (name.compare(Q("SCRFPROGRAMMA"), Qt::CaseInsensitive) == 0) return program.toLower();
  return {};
}

// Every taxpayer's rows of a table, or only those of the named fields, on a
// bare forward-only QSqlQuery.
void ReadRows(TVxSQLConnection& connection, TClientDataSet& dataSet, const QString& tableName,
              const TCdsParams& params, const QString& program, int year, int month,
              const std::function<void(qint64)>& observer, const QStringList& onlyFields = {}) {
  QString text = Sql(kLoadRows);
  QHash<QString, QVariant> fieldNames;
  if (!onlyFields.isEmpty()) {
    QStringList names;
    for (qsizetype i = 0; i < onlyFields.size(); ++i) {
      names << Q(":SFISFIELD%1").arg(i);
      fieldNames.insert(Q("SFISFIELD%1").arg(i), onlyFields[i]);
    }
    const qsizetype order = text.lastIndexOf(Q(" ORDER BY"));
    text.insert(order, Q(" AND fis.sfisfieldname IN (%1)").arg(names.join(Q(", "))));
  }
  const TParsedSql parsed = ParseNamedParameters(text);
  QSqlQuery q(connection.Database());
  q.setForwardOnly(true);
  if (!q.prepare(parsed.driverText)) throw EZurError(DriverMessage(q.lastError()), EZurError::Kind::Database);
  for (int i = 0; i < parsed.positions.size(); ++i) {
    const QString name = parsed.positions[i].toUpper();
    q.bindValue(i, fieldNames.contains(name) ? fieldNames.value(name)
                                             : LoadParameter(name, params, program, year, month, -1));
  }
  if (!q.exec()) throw EZurError(DriverMessage(q.lastError()), EZurError::Kind::Database);
  const QSqlRecord record = q.record();
  TQueryRows rows{q};
  ReadRowsFrom(
      rows, dataSet, tableName, params, [&record](const QString& name) { return ColumnIndex(record, name); },
      observer);
}

// The statement that reads one taxpayer entry's rows of a structure, and
// the columns it reads.
struct TTaxpayerRowsSql {
  TParsedSql parsed;
  QStringList columns; // lower case, in the order of the statement
};

// The columns of tafi_anafiscale are those the map gives a field of the
// structure (ReadRowsFrom reads no other); one that the table lacks is
// named, as the load names it, rather than left to fail as a statement the
// database refuses.
TTaxpayerRowsSql TaxpayerRowsSql(TVxSQLConnection& connection, TClientDataSet& shape,
                                 const TCdsParams& params, const QString& tableName) {
  TTaxpayerRowsSql out;
  out.columns = {Q("sfisfieldname"), Q("ifisrigo"),  Q("iafiid"),   Q("sfisvalue"),
                 Q("ifisvalue"),     Q("ffisvalue"), Q("dfisvalue")};
  const QSqlRecord taxpayer = connection.Database().record(Q("tafi_anafiscale"));
  QString mapped;
  for (const TMapEntry& e : params.map) {
    if (e.group || out.columns.contains(e.column)) continue;
    const TField* f = shape.FindField(e.fieldPart);
    if (!f || f->Calculated()) continue;
    if (ColumnIndex(taxpayer, e.column) < 0)
      throw EZurError(QStringLiteral("Mappa dei campi di %1 non valida: la colonna %2 non esiste.")
                          .arg(tableName, e.column));
    // A plain identifier (ParseFieldMap), so it can stand in the text.
    mapped += Q(", afi.") + e.column;
    out.columns << e.column;
  }
  out.parsed = ParseNamedParameters(
      Q(connection.Dialect().IsSQLite() ? kLoadTaxpayerRowsSqlite : kLoadTaxpayerRowsPg).arg(mapped));
  return out;
}

// One taxpayer's rows come through a statement of their own, which the
// connection keeps prepared: the load's "or every taxpayer" condition would
// keep the engines from reading them by index, and preparing the statement
// for every read would cost a good part of the read itself. It reads only
// the columns the rows are made of: each column of a row is one more value
// the driver converts.
void ReadOneTaxpayer(TVxSQLConnection& connection, TClientDataSet& dataSet, const QString& tableName,
                     const TCdsParams& params, const TTaxpayerRowsSql& sql, const QString& program, int year,
                     int month, qint64 afiId) {
  const TParsedSql& parsed = sql.parsed;
  TKeptStatement& q = connection.KeptStatement(parsed.driverText);
  // Every way out resets the statement, so that a read broken off holds no
  // lock; a failed one is prepared afresh next time.
  struct TUse {
    TVxSQLConnection& connection;
    const QString& text;
    TKeptStatement& q;
    const int exceptions = std::uncaught_exceptions();
    ~TUse() {
      q.Finish();
      if (std::uncaught_exceptions() > exceptions) connection.DropKeptStatement(text);
    }
  } use{connection, parsed.driverText, q};
  for (int i = 0; i < parsed.positions.size(); ++i)
    q.Bind(i, LoadParameter(parsed.positions[i], params, program, year, month, afiId));
  q.Exec();
  ReadRowsFrom(q, dataSet, tableName, params,
               [&sql](const QString& name) { return int(sql.columns.indexOf(name)); }, {});
}

template <typename TRows>
void ReadRowsFrom(TRows& q, TClientDataSet& dataSet, const QString& tableName, const TCdsParams& params,
                  const std::function<int(const QString&)>& columnOf,
                  const std::function<void(qint64)>& observer) {
  const int cName = columnOf(Q("sfisfieldname"));
  const int cRow = columnOf(Q("ifisrigo"));
  const int cAfi = columnOf(Q("iafiid"));
  const int cValue[4] = {columnOf(Q("sfisvalue")), columnOf(Q("ifisvalue")), columnOf(Q("ffisvalue")),
                         columnOf(Q("dfisvalue"))};

  TField* afiField = dataSet.FindField(Q("IAFIID"));
  TField* rowField = dataSet.FindField(Q("IFISRIGO"));
  struct TMapped {
    TField* field;
    int column;
  };
  std::vector<TMapped> mapped;
  for (const TMapEntry& e : params.map) {
    if (e.group) continue;
    TField* f = dataSet.FindField(e.fieldPart);
    if (!f || f->Calculated()) continue;
    const int column = columnOf(e.column);
    if (column < 0)
      throw EZurError(QStringLiteral("Mappa dei campi di %1 non valida: la colonna %2 non esiste.")
                          .arg(tableName, e.column));
    mapped.push_back({f, column});
  }
  // Resolved once per structure: the column each field reads its value from.
  std::vector<int> valueColumn(size_t(dataSet.FieldCount()));
  for (const TField* f : dataSet.Fields())
    valueColumn[size_t(f->Index())] = cValue[ValueSlot(f->DataType())];

  const auto assign = [&](TField& f, const QVariant& v, qint64 row) {
    if (!v.isNull() && !AssignColumn(f, v)) ThrowBadValue(tableName, row, f, v);
  };

  qint64 rowsRead = 0;
  bool more = q.Next();
  qint64 row = more ? q.Value(cRow).toLongLong() : 0;
  while (more) {
    const qint64 recordRow = row;
    dataSet.Append();
    if (afiField) assign(*afiField, q.Value(cAfi), recordRow);
    if (rowField) assign(*rowField, q.Value(cRow), recordRow);
    for (const TMapped& m : mapped)
      assign(*m.field, q.Value(m.column), recordRow);
    do {
      TField* f = dataSet.FindField(q.Value(cName).toString());
      if (f && !f->Calculated()) {
        const int column = valueColumn[size_t(f->Index())];
        if (!q.IsNull(column)) {
          const QVariant v = q.Value(column);
          if (!AssignColumn(*f, v)) ThrowBadValue(tableName, recordRow, *f, v);
        } else {
          // A value kept in another type's column (the field changed type in a
          // newer structure) would load as empty and vanish with the next save
          // of the record: refuse it instead.
          for (const int other : cValue) {
            if (other != column && !q.IsNull(other)) ThrowBadValue(tableName, recordRow, *f, q.Value(other));
          }
        }
      }
      more = q.Next();
      if (observer && (++rowsRead & 4095) == 0) observer(rowsRead);
      if (more) row = q.Value(cRow).toLongLong();
    } while (more && row == recordRow);
    dataSet.Post();
  }
}

// A half-built dataset must never reach a save: its appended records would be
// stored a second time as new ones.
void DiscardLoaded(TClientDataSet& dataSet) noexcept {
  try {
    if (dataSet.Active()) {
      dataSet.EmptyDataSet();
      dataSet.Close();
    }
  } catch (...) {
    // Nothing more can be done; the load's own error is what the caller needs.
  }
}

} // namespace

void TNymDBCds::Load(TClientDataSet& dataSet, const QString& tableName) {
  Load(dataSet, tableName, m_year, m_month);
}

struct TNymDBCds::TCachedStructure {
  TCdsParams params;
  TClientDataSet shape;
  // The statement for each engine, made when first needed.
  std::optional<TTaxpayerRowsSql> sql[2];
};

void TNymDBCds::Load(TClientDataSet& dataSet, const QString& tableName, int year, int month) {
  LoadStructureAndRows(dataSet, tableName, year, month, true, {});
}

void TNymDBCds::LoadStructure(TClientDataSet& dataSet, const QString& tableName) {
  LoadStructureAndRows(dataSet, tableName, m_year, m_month, false, {});
}

void TNymDBCds::LoadSummary(TClientDataSet& dataSet, const QString& tableName,
                            const QStringList& storedFields) {
  ZurAssert(!storedFields.isEmpty(), QStringLiteral("Sommario di %1 senza campi.").arg(tableName));
  LoadStructureAndRows(dataSet, tableName, m_year, m_month, true, storedFields);
}

void TNymDBCds::LoadStructureAndRows(TClientDataSet& dataSet, const QString& tableName, int year, int month,
                                     bool rows, const QStringList& onlyFields) {
  TVxSQLConnection& connection = RequireConnection();
  TLoadWait wait(m_showWait && rows);
  TControlsOff controls(dataSet);
  TDetachedEvents detached(dataSet);

  const TCdsParams params = ChooseStructure(connection, m_program, tableName, year, month);
  m_structures.erase(tableName.toLower());
  dataSet.Close();
  dataSet.SetIndexFieldNames(QString());
  try {
    try {
      TNymUtil::LoadDataSetFromBlob(params.schema, dataSet);
    } catch (const EZurError& e) {
      throw EZurError(QStringLiteral("Struttura di %1 non valida: %2").arg(tableName, e.message()),
                      EZurError::Kind::File);
    }
    // The structure is a saved empty dataset; rows a blob might carry are
    // no stored records.
    dataSet.EmptyDataSet();
    if (rows)
      ReadRows(connection, dataSet, tableName, params, m_program, year, month, m_rowObserver, onlyFields);
    dataSet.MergeChangeLog();
    dataSet.First();
  } catch (...) {
    DiscardLoaded(dataSet);
    throw;
  }
}

void TNymDBCds::ReadTaxpayerRows(TClientDataSet& into, const QString& tableName, qint64 afiId) {
  TVxSQLConnection& connection = RequireConnection();
  ZurAssert(afiId > 0, QStringLiteral("Lettura dei dati di %1 senza anagrafica.").arg(tableName));
  const auto loadShape = [&tableName](const QByteArray& schema, TClientDataSet& ds) {
    try {
      TNymUtil::LoadDataSetFromBlob(schema, ds);
    } catch (const EZurError& e) {
      throw EZurError(QStringLiteral("Struttura di %1 non valida: %2").arg(tableName, e.message()),
                      EZurError::Kind::File);
    }
  };
  auto found = m_structures.find(tableName.toLower());
  if (found == m_structures.end()) {
    auto cached = std::make_shared<TCachedStructure>();
    cached->params = ChooseStructure(connection, m_program, tableName, m_year, m_month);
    loadShape(cached->params.schema, cached->shape);
    found = m_structures.emplace(tableName.toLower(), std::move(cached)).first;
  }
  TCachedStructure& structure = *found->second;
  into.SetEvents({});
  try {
    if (into.Active() && into.State() == TDataSetState::Browse && into.SameFields(structure.shape)) {
      into.SetFiltered(false);
      into.SetIndexFieldNames(QString());
    } else {
      into.Close();
      into.SetFiltered(false);
      into.SetIndexFieldNames(QString());
      loadShape(structure.params.schema, into);
    }
    into.EmptyDataSet();
    std::optional<TTaxpayerRowsSql>& sql = structure.sql[connection.Dialect().IsSQLite() ? 0 : 1];
    if (!sql) sql = TaxpayerRowsSql(connection, structure.shape, structure.params, tableName);
    ReadOneTaxpayer(connection, into, tableName, structure.params, *sql, m_program, m_year, m_month, afiId);
    into.MergeChangeLog();
    into.First();
  } catch (...) {
    DiscardLoaded(into);
    throw;
  }
  if (m_taxpayerRowsObserver) m_taxpayerRowsObserver(tableName);
}

qint64 TNymDBCds::CountStoredRows(const QString& tableName) {
  TVxSQLConnection& connection = RequireConnection();
  TZurQuery structure(connection);
  structure.SetSQL(Sql(kChooseStructure));
  structure.ParamByName(Q("ICDSANNO")).SetInteger(m_year);
  structure.ParamByName(Q("ICDSMESE")).SetInteger(m_month);
  structure.ParamByName(Q("SCDSPROGRAMMA")).SetString(m_program);
  structure.ParamByName(Q("SCDSNOME")).SetString(tableName.toLower());
  structure.Open();
  if (structure.Eof()) return 0;
  TZurQuery q(connection);
  q.SetSQL(Q(kCountRows));
  q.ParamByName(Q("ICDSID")).SetInteger(structure.FieldByName(Q("icdsid")).AsInteger());
  q.ParamByName(Q("ICRFANNO")).SetInteger(m_year);
  q.ParamByName(Q("ICRFMESE")).SetInteger(m_month);
  q.ParamByName(Q("SCRFPROGRAMMA")).SetString(m_program);
  q.Open();
  return q.Eof() ? 0 : q.Fields(0).AsInteger();
}
