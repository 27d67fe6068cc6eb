/*
 * Holds print and pdf-pages. print looks up a group name in kGroups, ignoring case, and calls the
 * matching print method of the data module on the declaration with the given fiscal code.
 * pdf-pages copies pages of an existing PDF, with the output path queued as the answer to the save
 * dialog.
 */
#include "cli/CliPrint.h"

#include "cli/CliArgs.h"

#include "app/ZurApplication.h"
#include "declaration/zurMDati.h"
#include "platform/ZurError.h"
#include "print/zurPaginePDF.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

using TDriver = void (TdmZurPDF::*)(const QString&);

struct TPrintGroup {
  const char* name;
  TDriver driver;
};
const TPrintGroup kGroups[] = {{"frontespizio", &TdmZurPDF::PrintFrontespizio},
                               {"ik", &TdmZurPDF::PrintQuadroIK},
                               {"ir", &TdmZurPDF::PrintQuadroIR},
                               {"is", &TdmZurPDF::PrintQuadroIS}};

} // namespace

int CmdPrint(const TCliOptions& o, TCliPlatform& platform) {
  // Without OUT the print goes where the window program puts it.
  const QStringList args = ParseCliArgs(o, 2, {}, {}, 1).positional;
  TDriver driver = nullptr;
  for (const TPrintGroup& g : kGroups)
    if (args[1].compare(QLatin1String(g.name), Qt::CaseInsensitive) == 0) driver = g.driver;
  if (!driver)
    throw ECliUsage(
        QStringLiteral("Gruppo di stampa sconosciuto: %1 (frontespizio, ik, ir, is)").arg(args[1]));

  TZurApplication app(CliAppOptions(o));
  if (!app.Start()) return kCliFailed;
  TdmZurDati& dati = app.Dati();
  // Without FILE, args.value(2) is an empty string, which the print method receives.
  EnterByFiscalCode(app, platform, args[0]);
  (dati.*driver)(args.value(2));
  return kCliOk;
}

int CmdPdfPages(const TCliOptions& o, TCliPlatform& platform) {
  const QStringList args = ParseCliArgs(o, 3).positional;
  if (!QFileInfo(args[0]).isFile())
    throw EZurError(QStringLiteral("File mancante ") + args[0], EZurError::Kind::File, args[0]);
  // "all" in any case copies every page and passes an empty page list. Anything else, such as
  // "1-5,7", passes as written.
  const bool all = args[1].compare(QLatin1String("all"), Qt::CaseInsensitive) == 0;
  // The output path is queued for the file dialog that Copia opens.
  platform.PresetFileName(args[2]);
  TZurPaginePDF export_;
  switch (export_.Copia(args[0], all, all ? QString() : args[1])) {
  case TZurPaginePDF::TResult::Saved:
    return kCliOk;
  case TZurPaginePDF::TResult::NotSaved:
    return kCliCancelled; // the overwrite was refused
  default:
    return kCliFailed;
  }
}
