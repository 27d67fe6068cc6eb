/*
 * Splits a command's raw arguments into a TCliArgs, opens a declaration by fiscal code, and turns
 * message line breaks into plain "\n". ParseCliArgs reads the arguments once and sorts each into
 * positional, flag or value option. It checks the count of positional arguments only after that
 * pass. EnterByFiscalCode queues the code on the platform before the data module asks for a
 * choice, and the platform's ChooseDeclaration then uses it.
 */
#include "cli/CliArgs.h"

#include "app/ZurApplication.h"
#include "cli/CliPlatform.h"
#include "declaration/zurMDati.h"
#include "platform/ZurError.h"

TCliArgs ParseCliArgs(const TCliOptions& o, int positional, const QStringList& flags,
                      const QList<TCliValueOption>& valueOptions, int optional) {
  TCliArgs args;
  const auto refuse = [&](const QString& written) {
    return ECliUsage(QStringLiteral("Opzione non valida per %1: %2").arg(o.command, written));
  };
  for (qsizetype i = 0; i < o.arguments.size(); ++i) {
    const QString& written = o.arguments[i];
    // An argument without a leading "--" is positional wherever it stands among the options.
    if (!written.startsWith(QLatin1String("--"))) {
      args.positional << written;
      continue;
    }
    QString name = written;
    QString value;
    const qsizetype eq = written.indexOf(QLatin1Char('='));
    // An '=' after the name splits the argument: "--from=2024-01" gives name "--from" and value
    // "2024-01".
    if (eq > 0) {
      name = written.left(eq);
      value = written.mid(eq + 1);
    }
    const auto option = std::find_if(valueOptions.begin(), valueOptions.end(),
                                     [&](const TCliValueOption& v) { return v.name == name; });
    if (option != valueOptions.end()) {
      // With no '=', the next argument is the value and is used even if it begins with "--". As
      // the last argument, the option is a usage error.
      if (value.isNull()) {
        if (i + 1 >= o.arguments.size())
          throw ECliUsage(
              QStringLiteral("L'opzione %1 richiede un valore %2.").arg(name, option->placeholder));
        value = o.arguments[++i];
      }
      // A value option given twice keeps the last value.
      args.values[name] = value;
    } else if (flags.contains(name) && value.isNull()) {
      // Only the first of repeated flags is recorded. A flag written with '=' and any unknown
      // option both fall to refuse.
      if (!args.flags.contains(name)) args.flags << name;
    } else {
      throw refuse(written);
    }
  }
  // With extras allowed the count must lie in positional..positional+optional. For example, print
  // passes 2 and 1, so 2 or 3 arguments pass.
  if (optional > 0 && (args.positional.size() < positional || args.positional.size() > positional + optional))
    throw ECliUsage(QStringLiteral("Il comando %1 richiede da %2 a %3 argomenti.")
                        .arg(o.command)
                        .arg(positional)
                        .arg(positional + optional));
  if (optional == 0 && args.positional.size() != positional)
    throw ECliUsage(QStringLiteral("Il comando %1 richiede %2 argomenti.").arg(o.command).arg(positional));
  return args;
}

void EnterByFiscalCode(TZurApplication& app, TCliPlatform& platform, const QString& fiscalCode) {
  TdmZurDati& dati = app.Dati();
  // The code is queued first because the platform's ChooseDeclaration, which the data module
  // calls, takes its answer from that queue.
  platform.PresetChoice(fiscalCode);
  if (!dati.EnterDeclaration(dati.ChooseDeclaration(TZurChoiceMode::Open)))
    throw EZurError(QStringLiteral("Nessuna dichiarazione con C.F. %1.").arg(fiscalCode));
}

QString CliPlainText(QString text) {
  // The order matters: "\r\r\n" and "\r\n" are folded before lone '\r' become '\n'. Otherwise
  // "\r\n" would give two line breaks.
  text.replace(QLatin1String("\r\r\n"), QLatin1String("\n"));
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1String("\n\r"), QLatin1String("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}
