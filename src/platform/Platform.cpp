/*
 * Implements the platform shorthands over one process-wide pointer, which starts at a headless
 * fallback and is replaced through SetPlatform. VxMessageDlg, VxShowMessage, VxAsk and TWaitCursor
 * all reach whichever platform is installed at the moment of the call. The fallback accepts plain
 * notices, ignores desktop actions, runs programs itself with QProcess, and throws Kind::Cancelled
 * for anything that needs a choice.
 */
#include "platform/Platform.h"

#include "platform/ZurError.h"

#include <QProcess>

namespace {

// Used when nobody installed a platform: it can inform nobody and answers
// nothing, so a question fails loudly instead of being taken as Yes or No.
class THeadlessPlatform final : public IZurPlatform {
public:
  TModalResult MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) override {
    // An OK-only message of any type but Confirmation needs no choice, so it counts as
    // acknowledged; every other button set, or a Confirmation, throws.
    if (buttons == TMsgDlgButtons::OK && type != TMsgDlgType::Confirmation) return TModalResult::OK;
    throw EZurError(QStringLiteral("Domanda senza risposta: ") + text, EZurError::Kind::Cancelled);
  }
  bool InputQuery(const QString& caption, const QString& prompt, QString&) override {
    throw EZurError(QStringLiteral("Domanda senza risposta: ") + caption + QStringLiteral(" - ") + prompt,
                    EZurError::Kind::Cancelled);
  }
  bool PromptForFileName(QString&, const QString&, const QString&, const QString& title, const QString&,
                         bool) override {
    throw EZurError(QStringLiteral("Domanda senza risposta: ") + title, EZurError::Kind::Cancelled);
  }
  void OpenDocument(const QString&) override {}
  void SetWaitCursor(bool) override {}
  void ShowWaitWindow(bool) override {}
  void ProcessMessages() override {}
  void ShowInfo(const QStringList&) override {}
  int RunAndWait(const QString& program, const QStringList& arguments) override {
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForStarted()) return -1;
    // The -1 timeout waits with no limit.
    p.waitForFinished(-1);
    // A crashed program also gives -1, because its exit code carries no meaning.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  }
};

THeadlessPlatform g_headless;
IZurPlatform* g_platform = &g_headless;

} // namespace

int IZurPlatform::ChooseDeclaration(TZurChoiceMode, TClientDataSet&) {
  throw EZurError(QStringLiteral("Domanda senza risposta: Scelta modello di lavoro"),
                  EZurError::Kind::Cancelled);
}

TModalResult IZurPlatform::Ask(const TZurQuestion& question) {
  // The detail goes on its own line only when it is non-empty: text "A" with detail "B" shows
  // "A\nB".
  const QString text =
      question.detail.isEmpty() ? question.text : question.text + QLatin1Char('\n') + question.detail;
  return MessageDlg(text, question.type, question.buttons);
}

IZurPlatform& Platform() {
  return *g_platform;
}

void SetPlatform(IZurPlatform* platform) {
  // Falling back on nullptr keeps Platform() from ever dereferencing a null pointer.
  g_platform = platform ? platform : &g_headless;
}

TModalResult VxMessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) {
  return Platform().MessageDlg(text, type, buttons);
}

void VxShowMessage(const QString& text, TMsgDlgType type) {
  // The answer is dropped; under the headless platform this returns OK unless the type is
  // Confirmation.
  Platform().MessageDlg(text, type, TMsgDlgButtons::OK);
}

TModalResult VxAsk(const TZurQuestion& question) {
  return Platform().Ask(question);
}

TWaitCursor::TWaitCursor() {
  Platform().SetWaitCursor(true);
}

TWaitCursor::~TWaitCursor() {
  Platform().SetWaitCursor(false);
}

QStringList FindingMessages(const std::vector<TZurFinding>& findings) {
  QStringList lines;
  for (const TZurFinding& f : findings)
    lines << f.message;
  return lines;
}
