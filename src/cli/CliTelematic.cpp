/*
 * Holds telematic. It enters the declaration, saves it with checks, calls ImpostaFornitore on the
 * cover page, saves again without checks, and writes the telematic file. The path is printed only
 * when OUT was not given.
 */
#include "cli/CliTelematic.h"

#include "cli/CliArgs.h"
#include "cli/CliPlatform.h"

#include "app/ZurApplication.h"
#include "declaration/zurMDati.h"
#include "platform/ZurError.h"
#include "telematic/zurMFileTelIRAP.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

int CmdTelematic(const TCliOptions& o, TCliPlatform& platform) {
  const QStringList positional = ParseCliArgs(o, 1, {}, {}, 1).positional;

  TZurApplication app(CliAppOptions(o));
  if (!app.Start()) return kCliFailed;
  TdmZurDati& dati = app.Dati();
  EnterByFiscalCode(app, platform, positional.at(0));

  // The main window opens the dialog only after a save whose checks passed.
  if (!dati.SaveAll(true)) return kCliFailed;

  zurtel::ImpostaFornitore(dati.cdsFrontespizio);
  // The second save, without checks, follows ImpostaFornitore so that the file is built after its
  // changes are saved.
  if (!dati.SaveAll(false)) return kCliFailed;

  // Without OUT the file gets the name and folder the window proposes.
  QString out = positional.value(1);
  if (out.isEmpty()) {
    QDir().mkpath(TdmZurFileTelIRAP::DichDir());
    out = TdmZurFileTelIRAP::DichDir() + QLatin1String(TdmZurFileTelIRAP::kNomeFile) + QStringLiteral(".xml");
  }
  // Made absolute so the path passed to CreaFileDialogo and printed does not depend on the working
  // directory.
  out = QFileInfo(out).absoluteFilePath();
  TdmZurFileTelIRAP modulo(dati);
  switch (zurtel::CreaFileDialogo(modulo, dati.cdsFrontespizio, out)) {
  case TdmZurFileTelIRAP::TEsito::Completed:
    if (positional.size() == 1) CliOut(out);
    return kCliOk;
  case TdmZurFileTelIRAP::TEsito::Cancelled:
    return kCliCancelled;
  // None falls through to exit 1.
  case TdmZurFileTelIRAP::TEsito::None:
    break;
  }
  return kCliFailed;
}
