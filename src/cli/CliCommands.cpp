/*
 * Holds the command-line commands and dispatches them by name. Each command here checks its
 * arguments with ParseCliArgs before it opens anything, so a usage error never reaches the
 * database. Most then build a TZurApplication from the global options, start it, and work on its
 * data module, often after entering a declaration by fiscal code. Results are written with CliOut
 * and returned as kCli exit statuses. Errors leave as exceptions to the caller of RunCliCommand.
 */
#include "cli/CliCommands.h"
#include "cli/CliArgs.h"
#include "cli/CliImport.h"
#include "cli/CliPrint.h"
#include "cli/CliTelematic.h"

#include "app/ZurApplication.h"
#include "platform/ZurPaths.h"
#include "platform/zurUGlobal.h"
#include "db/FamilySchema.h"
#include "db/SqlDialect.h"
#include "db/ZurConnection.h"
#include "declaration/ZurCatalogue.h"
#include "declaration/ZurDeclarationJson.h"
#include "declaration/zurMDati.h"
#include "payroll/nymCQueryText.h"
#include "platform/ZurError.h"
#include "platform/zurUGlobal.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <map>

namespace {

// The database URL as it may be shown: without the password.
QString Displayable(const QString& url) {
  // A URL that TDatabaseTarget parses is shown through the target's own description; any other
  // text is redacted as given.
  const auto target = TDatabaseTarget::Parse(url);
  return target ? target->Describe() : TDatabaseTarget::Redact(url);
}

// One declaration, one line: a tab, a line break or another control
// character inside a text would break the columns or the lines, so they are
// written as visible escapes (\t, \n, \r, \\ for the backslash itself, \xHH
// and \uHHHH for the other controls and line separators), which a reader can undo.
QString CliListField(const QString& text) {
  // The output is at least as long as the input and grows only where a character is escaped.
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    switch (c.unicode()) {
    // The backslash is doubled so that a literal "\n" typed in a name stays distinct from an
    // escaped line break.
    case u'\\':
      out += QStringLiteral("\\\\");
      break;
    case u'\t':
      out += QStringLiteral("\\t");
      break;
    case u'\n':
      out += QStringLiteral("\\n");
      break;
    case u'\r':
      out += QStringLiteral("\\r");
      break;
    default:
      if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F) || c == QChar::LineSeparator ||
          c == QChar::ParagraphSeparator)
        out += c.unicode() > 0xFF ? QStringLiteral("\\u%1").arg(uint(c.unicode()), 4, 16, QLatin1Char('0'))
                                  : QStringLiteral("\\x%1").arg(uint(c.unicode()), 2, 16, QLatin1Char('0'));
      else
        out += c;
    }
  }
  return out;
}

int CmdInit(const TCliOptions& o, TCliPlatform&) {
  const bool demo = ParseCliArgs(o, 0, {QStringLiteral("--demo")}).Has(QStringLiteral("--demo"));
  TZurApplication app(CliAppOptions(o));
  // init only opens the database, then writes the family schema through the main connection;
  // --demo adds the demonstration data.
  if (!app.OpenDatabase(true)) return kCliFailed;
  TFamilySchema::Create(app.Connection().xqoMain, demo, TZurCatalogue::WriteStructureRows);
  CliOut(demo ? QStringLiteral("Database creato con i dati dimostrativi: %1")
                    .arg(Displayable(app.Connection().DatabaseUrl()))
              : QStringLiteral("Database creato: %1").arg(Displayable(app.Connection().DatabaseUrl())));
  return kCliOk;
}

int CmdInfo(const TCliOptions& o, TCliPlatform&) {
  ParseCliArgs(o, 0);
  TZurApplication app(CliAppOptions(o));
  if (!app.Start()) return kCliFailed;
  CliOut(zur::ApplicationTitle());
  CliOut(QStringLiteral("Cartella del programma: %1").arg(zur::RootDir()));
  if (zur::Paths().userFolders) {
    CliOut(QStringLiteral("Cartella delle stampe: %1").arg(zur::Paths().printDir));
    CliOut(QStringLiteral("Cartella dei file telematici: %1").arg(zur::Paths().telematicDir));
  }
  CliOut(QStringLiteral("Database: %1").arg(Displayable(app.Connection().DatabaseUrl())));
  CliOut(QStringLiteral("Versione del programma: %1 (minima richiesta: %2)")
             .arg(app.Options().version, QueryText().MinimumVersion(app.Options().executableName)));
  CliOut(QStringLiteral("Tabelle dei codici: %1").arg(zur::CodeTableIndex().size()));
  CliOut(QStringLiteral("Scuola: %1 - %2").arg(app.SchoolFiscalCode(), app.SchoolName()));
  // The filter is switched off because RecordCount counts only the view, and the count must cover
  // every declaration.
  app.Dati().cdsFrontespizio.SetFiltered(false);
  CliOut(QStringLiteral("Dichiarazioni: %1").arg(app.Dati().cdsFrontespizio.RecordCount()));
  return kCliOk;
}

int CmdList(const TCliOptions& o, TCliPlatform&) {
  ParseCliArgs(o, 0);
  TZurApplication app(CliAppOptions(o));
  if (!app.Start()) return kCliFailed;
  TClientDataSet& f = app.Dati().cdsFrontespizio;
  // Unfiltered for the same reason, so every cover page is listed. Each field is escaped so that
  // one declaration always stays on one tab-separated line.
  f.SetFiltered(false);
  const auto field = [&f](const char* name) {
    return CliListField(f.FieldByName(QLatin1String(name)).AsString());
  };
  for (f.First(); !f.Eof(); f.Next())
    CliOut(QStringLiteral("%1\t%2\t%3").arg(field("IIRAPID"), field("SIRAPCODFIS"), field("SIRAPDENOM")));
  return kCliOk;
}

int CmdNew(const TCliOptions& o, TCliPlatform& platform) {
  const QString code = ParseCliArgs(o, 1).positional.at(0);
  TZurApplication app(CliAppOptions(o));
  if (!app.Start()) return kCliFailed;
  // The fiscal code is queued as the answer to the input box that New opens. A negative id means
  // no declaration was created.
  platform.PresetInput(code);
  const int id = app.Dati().New();
  if (id < 0) return kCliFailed;
  CliOut(QString::number(id));
  return kCliOk;
}

int CmdGet(const TCliOptions& o, TCliPlatform& platform) {
  const QString code = ParseCliArgs(o, 1).positional.at(0);
  TZurApplication app(CliAppOptions(o));
  if (!app.Start()) return kCliFailed;
  EnterByFiscalCode(app, platform, code);
  const QByteArray json = QJsonDocument(GetDeclarationJson(app.Dati())).toJson(QJsonDocument::Indented);
  // Indented JSON ends in a newline, which trimmed removes because CliOut adds its own.
  CliOut(QString::fromUtf8(json).trimmed());
  return kCliOk;
}

QJsonObject ReadJsonFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw EZurError(QStringLiteral("Impossibile leggere il file %1: %2").arg(path, file.errorString()),
                    EZurError::Kind::File, path);
  return ParseDeclarationJson(file.readAll(), path);
}

int CmdSet(const TCliOptions& o, TCliPlatform& platform) {
  const QStringList args = ParseCliArgs(o, 2).positional;
  // The file is read before anything else: a bad file must not even start
  // the program's work on the database.
  const QJsonObject json = ReadJsonFile(args.at(1));
  TZurApplication app(CliAppOptions(o));
  if (!app.Start()) return kCliFailed;
  EnterByFiscalCode(app, platform, args.at(0));
  SetDeclarationJson(app.Dati(), json);
  // set saves with SaveAll(false). check and telematic pass true to run the save's checks.
  app.Dati().SaveAll(false);
  return kCliOk;
}

// The findings for other programs: one object per finding with the
// declaration JSON's dataset and field names, the form's row code and
// caption, and the line the information window shows.
QByteArray FindingsJson(const std::vector<TZurFinding>& findings) {
  QJsonArray array;
  for (const TZurFinding& f : findings)
    array.append(QJsonObject{{QStringLiteral("dataset"), f.dataSet},
                             {QStringLiteral("field"), f.field},
                             {QStringLiteral("row"), f.row},
                             {QStringLiteral("caption"), f.caption},
                             {QStringLiteral("message"), f.message}});
  return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

int CmdCheck(const TCliOptions& o, TCliPlatform& platform) {
  const TCliArgs args = ParseCliArgs(o, 1, {QStringLiteral("--json")});
  const bool json = args.Has(QStringLiteral("--json"));
  TZurApplication app(CliAppOptions(o));
  if (!app.Start()) return kCliFailed;
  EnterByFiscalCode(app, platform, args.positional.at(0));
  // With --json the platform does not print the findings, so standard output holds only the JSON
  // array read back from LastFindings.
  platform.SetQuietFindings(json);
  const bool passed = app.Dati().SaveAll(true);
  if (json) CliOut(QString::fromUtf8(FindingsJson(app.Dati().LastFindings())).trimmed());
  // Failed checks give exit 1 both with and without --json.
  return passed ? kCliOk : kCliFailed;
}

int CmdDelete(const TCliOptions& o, TCliPlatform& platform) {
  const QString code = ParseCliArgs(o, 1).positional.at(0);
  TZurApplication app(CliAppOptions(o));
  if (!app.Start()) return kCliFailed;
  // The queued code answers the declaration choice inside Delete. Its confirmation needs --yes or
  // --no, and a false result gives exit 3.
  platform.PresetChoice(code);
  if (!app.Dati().Delete()) return kCliCancelled;
  CliOut(QStringLiteral("Dichiarazione con C.F. %1 eliminata.").arg(code));
  return kCliOk;
}

} // namespace

int RunCliCommand(const TCliOptions& options, TCliPlatform& platform) {
  // Built once. Lookup is exact, so the command name must match in case too.
  static const std::map<QString, std::function<int(const TCliOptions&, TCliPlatform&)>> commands = {
      {QStringLiteral("init"), CmdInit},     {QStringLiteral("info"), CmdInfo},
      {QStringLiteral("list"), CmdList},     {QStringLiteral("new"), CmdNew},
      {QStringLiteral("set"), CmdSet},       {QStringLiteral("get"), CmdGet},
      {QStringLiteral("check"), CmdCheck},   {QStringLiteral("delete"), CmdDelete},
      {QStringLiteral("import"), CmdImport}, {QStringLiteral("telematic"), CmdTelematic},
      {QStringLiteral("print"), CmdPrint},   {QStringLiteral("pdf-pages"), CmdPdfPages},
  };
  const auto it = commands.find(options.command);
  // An unknown command is a usage error, which main turns into exit 2 with the usage text.
  if (it == commands.end()) throw ECliUsage(QStringLiteral("Comando sconosciuto: %1").arg(options.command));
  return it->second(options, platform);
}
