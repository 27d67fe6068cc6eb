/*
 * Reads the installed code table file and turns one named table into a TZurCodeTable, checks typed
 * codes against it, and keeps the description last chosen in a lookup. LoadCodeTable reads the
 * bytes, ReadCodeTable parses them, and CodeTableFrom picks the table, validates its columns and
 * copies its rows. CodeExists parses the file itself and scans every table of that name, turning a
 * load failure into a warning and false instead of throwing. CheckCode goes through LoadCodeTable
 * and turns any failure into an Unknown verdict. The last chosen description is a single string
 * for the whole program, replaced by Set and emptied by Clear.
 */
#include "tables/zurCodeTables.h"

#include "dataset/FieldLabel.h"
#include "platform/Platform.h"
#include "platform/ZurError.h"
#include "platform/zurUGlobal.h"

#include <QFile>
#include <QFileInfo>

namespace {

QString g_lastChosenDescription;

// The isFile test comes first so that a folder of that name gets the "non esiste" text rather than
// an open error; both failures throw Kind::File with the path.
QByteArray ReadTableFile(const QString& path) {
  QFile f(path);
  if (!QFileInfo(path).isFile())
    throw EZurError(QStringLiteral("Il file delle tabelle %1 non esiste.").arg(path), EZurError::Kind::File,
                    path);
  if (!f.open(QIODevice::ReadOnly))
    throw EZurError(
        QStringLiteral("Impossibile leggere il file delle tabelle %1: %2.").arg(path, f.errorString()),
        EZurError::Kind::File, path);
  return f.readAll();
}

// Wraps the name for messages: Regioni becomes "Regioni".
QString Quoted(const QString& tableName) {
  return QStringLiteral("\"%1\"").arg(tableName);
}

} // namespace

// First match wins, so with two columns of the same name the earlier position is returned.
int TZurCodeTable::ColumnIndex(const QString& columnName) const {
  for (size_t i = 0; i < columns.size(); ++i)
    if (SameAsciiText(columns[i].name, columnName)) return int(i);
  return -1;
}

namespace zur {

QString CodeTableFile() {
  return RootDir() + QLatin1String(kCodeTablePath);
}

bool CodeTableFileExists() {
  return QFileInfo(CodeTableFile()).isFile();
}

QString CodeTableMissingText() {
  return QStringLiteral(
      "Impossibile trovare il file delle tabelle. Si consiglia di reinstallare il programma.");
}

QString CodeTableLoadText(const QString& error) {
  return QStringLiteral("Impossibile caricare il file delle tabelle:") + QStringLiteral("\n\r") + error;
}

TZurCodeTable CodeTableFrom(const TXMLTablesType& tables, const QString& tableName) {
  const std::optional<TXMLTableType> found = tables.FindTable(tableName);
  if (!found)
    throw EZurError(QStringLiteral("Tabella %1 non trovata nel file delle tabelle.").arg(Quoted(tableName)),
                    EZurError::Kind::File);
  const TXMLTableType& t = *found;
  TZurCodeTable out;
  out.name = t.Name();
  out.caption = t.Caption();
  out.description = t.Description();
  t.Columns().ForEach([&](const TXMLColumnType& c) {
    const TXMLColDescType d = c.ColDesc();
    int length = 0;
    // A missing or non-numeric Length throws here; it is thrown again with the table's name in
    // front so the clerk knows which table is broken.
    try {
      length = d.Length();
    } catch (const EZurError& e) {
      throw EZurError(QStringLiteral("Tabella %1: %2").arg(Quoted(out.name), e.message()),
                      EZurError::Kind::File);
    }
    // The range is 1..kMaxCodeColumnLength, so a length of 0 or 10001 refuses the whole table.
    if (length < 1 || length > kMaxCodeColumnLength)
      throw EZurError(
          QStringLiteral("Tabella %1: la lunghezza %2 della colonna \"%3\" non è valida (da 1 a %4).")
              .arg(Quoted(out.name))
              .arg(length)
              .arg(d.Desc())
              .arg(kMaxCodeColumnLength),
          EZurError::Kind::File);
    out.columns.push_back({d.Desc(), length});
    // Returning true keeps ForEach going; CodeExists returns false to stop early.
    return true;
  });
  // Checked only after every column has been read, so a bad Length is reported before a short
  // column list.
  if (out.columns.size() < 2)
    throw EZurError(QStringLiteral("La tabella %1 dichiara meno di due colonne.").arg(Quoted(out.name)),
                    EZurError::Kind::File);
  t.Rows().ForEach([&](const TXMLRigoType& r) {
    const TXMLRowValueType v = r.RowValue();
    // Values are kept whole even when longer than their column.
    out.rows.push_back({v.Value(), v.Desc()});
    return true;
  });
  return out;
}

TZurCodeTable ReadCodeTable(const QByteArray& bytes, const QString& tableName, const QString& fileName) {
  const QDomDocument doc = ParseTableFile(bytes, fileName);
  return CodeTableFrom(GetTables(doc, fileName), tableName);
}

TZurCodeTable LoadCodeTable(const QString& tableName) {
  const QString path = CodeTableFile();
  return ReadCodeTable(ReadTableFile(path), tableName, path);
}

bool CodeExists(const QString& tableName, const QString& text) {
  const QString path = CodeTableFile();
  // A missing file answers false silently; only a file that exists but cannot be parsed shows the
  // warning.
  if (!QFileInfo(path).isFile()) return false;
  QDomDocument doc;
  try {
    doc = ParseTableFile(ReadTableFile(path), path);
  } catch (const EZurError& e) {
    VxShowMessage(CodeTableLoadText(e.message()), TMsgDlgType::Warning);
    return false;
  }
  bool found = false;
  GetTables(doc, path).ForEach([&](const TXMLTableType& t) {
    // Skipping a short or differently named table returns true, so later tables of the same name
    // are still searched.
    if (!SameAsciiText(t.Name(), tableName) || t.Columns().Count() < 2) return true;
    t.Rows().ForEach([&](const TXMLRigoType& r) {
      // found is overwritten by each row until one matches; returning !found then stops this loop
      // and the outer one.
      found = SameAsciiText(r.RowValue().Value(), text);
      return !found;
    });
    return !found;
  });
  return found;
}

bool IsDemoTable(const TZurCodeTable& table) {
  return table.description.trimmed().startsWith(QLatin1String("Tabella dimostrativa"), Qt::CaseInsensitive);
}

TZurCodeVerdict CheckCode(const QString& tableName, const QString& code, const QString& fieldName) {
  // An empty code gives the default verdict, Kind::Empty, without touching the file.
  if (code.isEmpty()) return {};
  const QString label = FieldLabel(fieldName);
  if (!CodeTableFileExists())
    return {TZurCodeVerdict::Kind::Unknown, {}, label + QStringLiteral(": ") + CodeTableMissingText()};
  TZurCodeTable table;
  try {
    table = LoadCodeTable(tableName);
  } catch (const EZurError& e) {
    return {
        TZurCodeVerdict::Kind::Unknown, {}, label + QStringLiteral(": ") + CodeTableLoadText(e.message())};
  }
  // Rows are searched in file order, so a duplicate code takes the first row's description.
  for (const TZurCodeRow& row : table.rows)
    if (SameAsciiText(row.value, code)) return {TZurCodeVerdict::Kind::Known, row.desc, {}};
  // An empty caption falls back to the table's name in the message.
  const QString caption = table.caption.isEmpty() ? table.name : table.caption;
  if (IsDemoTable(table))
    return {
        TZurCodeVerdict::Kind::UnknownInDemo,
        {},
        QStringLiteral("%1: il codice %2 non è presente nella tabella dimostrativa %3: verificare il codice "
                       "sulle istruzioni del modello")
            .arg(label, code, caption)};
  return {TZurCodeVerdict::Kind::Unknown,
          {},
          QStringLiteral("%1: il codice %2 non è presente nella tabella %3").arg(label, code, caption)};
}

const QString& LastChosenDescription() {
  return g_lastChosenDescription;
}

void SetLastChosenDescription(const QString& description) {
  g_lastChosenDescription = description;
}

void ClearLastChosenDescription() {
  g_lastChosenDescription.clear();
}

} // namespace zur
