/*
 * Turns the core's requests to the clerk into Qt dialogs: message boxes, input and file prompts,
 * the information and choice windows, and the opening of documents and outside programs. Every
 * dialog is parented by DialogParent, so it stacks on the modal window already open. Two counters
 * nest the hourglass and the wait window, so only the outermost on/off pair shows or hides them.
 * While the hourglass is up, each dialog is wrapped in TArrowWhileAsking. ProcessMessages limits
 * how often long work hands control back to the event loop; WaitProgress and RunAndWait both go
 * through it.
 */
#include "ui/ZurQtPlatform.h"

#include "ui/nymFWait.h"
#include "ui/zurFInfo.h"
#include "ui/zurFScegliIrap.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>

QString ZurDisplayText(const QString& text) {
  // The order of the replacements matters: with the lone '\r' replaced first, "a\r\nb" would
  // become "a\n\nb", an extra empty line.
  QString t = text;
  t.replace(QLatin1String("\n\r"), QLatin1String("\n"));
  t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return t;
}

namespace {

// A question may come while the hourglass is up (the checks of a save, say);
// the clerk must see a pointer to answer it.
class TArrowWhileAsking {
public:
  // Pushes an arrow over the hourglass and pops it on destruction, so the wait cursor returns as
  // soon as the dialog closes. When no wait cursor is up it does nothing.
  explicit TArrowWhileAsking(bool waiting) : m_waiting(waiting) {
    if (m_waiting) QApplication::setOverrideCursor(Qt::ArrowCursor);
  }
  ~TArrowWhileAsking() {
    if (m_waiting) QApplication::restoreOverrideCursor();
  }
  TArrowWhileAsking(const TArrowWhileAsking&) = delete;
  TArrowWhileAsking& operator=(const TArrowWhileAsking&) = delete;

private:
  bool m_waiting;
};

} // namespace

TZurQtPlatform::TZurQtPlatform() = default;

TZurQtPlatform::~TZurQtPlatform() {
  // Pops every wait cursor still pushed by unmatched SetWaitCursor(true) calls, so none outlives
  // the platform.
  while (m_waitCursorDepth > 0) {
    QApplication::restoreOverrideCursor();
    --m_waitCursorDepth;
  }
  delete m_wait;
}

QWidget* TZurQtPlatform::DialogParent() {
  // A modal dialog comes first: parenting to the main window while a dialog is modal would put the
  // new box behind it.
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return QApplication::activeWindow();
}

TModalResult TZurQtPlatform::MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) {
  QMessageBox box(DialogParent());
  box.setWindowTitle(QApplication::applicationDisplayName());
  box.setText(ZurDisplayText(text));
  switch (type) {
  case TMsgDlgType::Warning:
    box.setIcon(QMessageBox::Warning);
    break;
  case TMsgDlgType::Error:
    box.setIcon(QMessageBox::Critical);
    break;
  case TMsgDlgType::Information:
    box.setIcon(QMessageBox::Information);
    break;
  case TMsgDlgType::Confirmation:
    box.setIcon(QMessageBox::Question);
    break;
  }
  // The captions are set on standard buttons, so exec() still returns the standard button's value,
  // which the switch below maps back.
  auto add = [&box](QMessageBox::StandardButton b, const char* caption) {
    box.addButton(b)->setText(QString::fromUtf8(caption));
  };
  switch (buttons) {
  case TMsgDlgButtons::OK:
    add(QMessageBox::Ok, "OK");
    break;
  case TMsgDlgButtons::OKCancel:
    add(QMessageBox::Ok, "OK");
    add(QMessageBox::Cancel, "Annulla");
    break;
  case TMsgDlgButtons::YesNo:
    add(QMessageBox::Yes, "&Sì");
    add(QMessageBox::No, "&No");
    break;
  case TMsgDlgButtons::YesNoDefaultNo:
    add(QMessageBox::Yes, "&Sì");
    add(QMessageBox::No, "&No");
    box.setDefaultButton(QMessageBox::No);
    break;
  case TMsgDlgButtons::YesNoCancel:
    add(QMessageBox::Yes, "&Sì");
    add(QMessageBox::No, "&No");
    add(QMessageBox::Cancel, "Annulla");
    break;
  }
  // Escape must mean "no answer", never Yes: without a Cancel button it is No.
  if (buttons == TMsgDlgButtons::YesNo || buttons == TMsgDlgButtons::YesNoDefaultNo)
    box.setEscapeButton(QMessageBox::No);
  TArrowWhileAsking arrow(m_waitCursorDepth > 0);
  const int rc = box.exec();
  switch (rc) {
  case QMessageBox::Ok:
    return TModalResult::OK;
  case QMessageBox::Yes:
    return TModalResult::Yes;
  case QMessageBox::No:
    return TModalResult::No;
  case QMessageBox::Cancel:
    return TModalResult::Cancel;
  default:
    // Any other return, such as a box closed without a button, counts as OK only for a plain OK
    // box and as Cancel otherwise.
    return buttons == TMsgDlgButtons::OK ? TModalResult::OK : TModalResult::Cancel;
  }
}

bool TZurQtPlatform::InputQuery(const QString& caption, const QString& prompt, QString& value) {
  QInputDialog dlg(DialogParent());
  dlg.setWindowTitle(caption);
  dlg.setLabelText(ZurDisplayText(prompt));
  dlg.setTextValue(value);
  dlg.setOkButtonText(QStringLiteral("OK"));
  dlg.setCancelButtonText(QStringLiteral("Annulla"));
  TArrowWhileAsking arrow(m_waitCursorDepth > 0);
  // On cancel, value keeps what the caller passed in.
  if (dlg.exec() != QDialog::Accepted) return false;
  value = dlg.textValue();
  return true;
}

QString TZurQtPlatform::QtFilter(const QString& filter) {
  // A string without '|' is taken to be in Qt's form already and is returned unchanged.
  if (filter.isEmpty() || !filter.contains(QLatin1Char('|'))) return filter;
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList out;
  // Takes the parts two by two as description and patterns: "Testo|*.txt;*.csv|Tutti|*.*" gives
  // "Testo (*.txt *.csv);;Tutti (*.*)".
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    out << QStringLiteral("%1 (%2)").arg(parts[i].trimmed(), patterns.trimmed());
  }
  // A trailing description with no pattern after it (an odd count of parts) is kept as it is.
  if (parts.size() % 2 == 1 && !parts.last().isEmpty()) out << parts.last();
  return out.join(QLatin1String(";;"));
}

QString TZurQtPlatform::WithDefaultExt(const QString& fileName, const QString& defaultExt) {
  if (fileName.isEmpty() || defaultExt.isEmpty()) return fileName;
  // A name that already has an extension keeps it: "dati.txt" stays, while "dati" with ".xml"
  // gives "dati.xml". The leading dot is optional.
  if (!QFileInfo(fileName).suffix().isEmpty()) return fileName;
  QString ext = defaultExt;
  if (ext.startsWith(QLatin1Char('.'))) ext.remove(0, 1);
  return fileName + QLatin1Char('.') + ext;
}

bool TZurQtPlatform::PromptForFileName(QString& fileName, const QString& filter, const QString& defaultExt,
                                       const QString& title, const QString& initialDir, bool saveDialog) {
  QString start = fileName;
  // Only the file-name part of fileName is kept, placed in initialDir.
  if (!initialDir.isEmpty()) start = QDir(initialDir).filePath(QFileInfo(fileName).fileName());
  const QString qtFilter = QtFilter(filter);
  TArrowWhileAsking arrow(m_waitCursorDepth > 0);
  const QString chosen = saveDialog ? QFileDialog::getSaveFileName(DialogParent(), title, start, qtFilter)
                                    : QFileDialog::getOpenFileName(DialogParent(), title, start, qtFilter);
  // An empty result means the clerk cancelled, and fileName is left untouched.
  if (chosen.isEmpty()) return false;
  // The default extension is added only when saving; an opened file is taken as chosen.
  fileName = saveDialog ? WithDefaultExt(chosen, defaultExt) : chosen;
  return true;
}

void TZurQtPlatform::OpenDocument(const QString& path) {
  // Two different messages tell a missing file apart from a file that has no program to open it.
  if (!QFileInfo::exists(path)) {
    MessageDlg(QStringLiteral("Impossibile trovare il file \"%1\".").arg(QDir::toNativeSeparators(path)),
               TMsgDlgType::Error, TMsgDlgButtons::OK);
    return;
  }
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath())))
    MessageDlg(
        QStringLiteral("Impossibile aprire il file \"%1\": nessun programma associato a questo tipo di "
                       "documento.")
            .arg(QDir::toNativeSeparators(path)),
        TMsgDlgType::Error, TMsgDlgButtons::OK);
}

void TZurQtPlatform::SetWaitCursor(bool on) {
  // Each call with true pushes a cursor onto Qt's override stack. Calls with false beyond the
  // pushed depth are ignored, so they never pop a cursor that someone else set.
  if (on) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ++m_waitCursorDepth;
  } else if (m_waitCursorDepth > 0) {
    QApplication::restoreOverrideCursor();
    --m_waitCursorDepth;
  }
}

TfmNymWait& TZurQtPlatform::WaitWindow() {
  if (!m_wait) m_wait = new TfmNymWait();
  return *m_wait;
}

void TZurQtPlatform::ShowWaitWindow(bool on) {
  if (on) {
    // Only the outermost call resets and shows the window. The short event pass lets it paint
    // before the work blocks the event loop.
    if (m_waitWindowDepth++ == 0) {
      WaitWindow().ResetProgress();
      WaitWindow().show();
      WaitWindow().raise();
      QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
  } else if (m_waitWindowDepth > 0 && --m_waitWindowDepth == 0) {
    WaitWindow().hide();
  }
}

void TZurQtPlatform::WaitProgress(qint64 done, qint64 total) {
  if (m_waitWindowDepth == 0) return;
  WaitWindow().SetProgress(done, total);
  ProcessMessages();
}

void TZurQtPlatform::ProcessMessages() {
  // Long work calls this between its steps, often many times a frame; the
  // screen needs a pass only every few hundredths of a second, and each pass
  // repaints whatever changed since the last one (every new line of a log).
  if (m_lastPass.isValid() && m_lastPass.elapsed() < kPassIntervalMs) return;
  QApplication::processEvents(QEventLoop::AllEvents, 50);
  m_lastPass.start();
}

void TZurQtPlatform::ShowInfo(const QStringList& lines) {
  TfmZurInfo info(DialogParent());
  info.SetLines(lines);
  TArrowWhileAsking arrow(m_waitCursorDepth > 0);
  info.exec();
}

int TZurQtPlatform::RunAndWait(const QString& program, const QStringList& arguments) {
  QProcess p;
  p.start(program, arguments);
  // Returns -1 when the program cannot start or does not end normally (a crash); otherwise it
  // returns the program's own exit code.
  if (!p.waitForStarted()) return -1;
  // The windows keep painting while the program runs.
  while (!p.waitForFinished(100))
    ProcessMessages();
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

int TZurQtPlatform::ChooseDeclaration(TZurChoiceMode mode, TClientDataSet& frontespizio) {
  TfmZurScegliIrap dlg(frontespizio, mode, DialogParent());
  TArrowWhileAsking arrow(m_waitCursorDepth > 0);
  dlg.exec();
  // The chosen declaration comes from the dialog's Result(), not from the return value of exec().
  return dlg.Result();
}
