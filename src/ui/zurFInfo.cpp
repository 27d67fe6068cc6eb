/*
 * Shows message lines or check findings in a read-only memo, lets the clerk jump to a finding's
 * box, and writes the memo into a temporary text file for the desktop's editor. SetLines fills the
 * memo and forgets any findings. SetFindings calls it, then keeps the findings indexed by line and
 * installs the event filter once, so eventFilter turns a double-clicked or current line into a
 * GoToFinding call. The "Si" button and its question start hidden.
 */
#include "ui/zurFInfo.h"

#include "platform/Platform.h"
#include "platform/ZurError.h"

#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QVBoxLayout>

TfmZurInfo::TfmZurInfo(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fmZurInfo"));
  setWindowTitle(QStringLiteral("Informazioni"));
  resize(750, 388);
  setSizeGripEnabled(true);

  meInfo = new QPlainTextEdit(this);
  meInfo->setReadOnly(true);
  // A finding reads as a sentence: long ones wrap at the window's edge, so
  // nothing needs sideways scrolling, and the screen font keeps them easy to
  // read.
  meInfo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  meInfo->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  meInfo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  meInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  meInfo->setAccessibleName(QStringLiteral("Segnalazioni"));

  buBloccoNote = new QPushButton(QStringLiteral("&Blocco note"), this);
  laInfo = new QLabel(QStringLiteral("Si desidera proseguire?"), this);
  laInfo->hide();
  buYes = new QPushButton(QStringLiteral("&Si"), this);
  buYes->hide();
  buOk = new QPushButton(QStringLiteral("&OK"), this);
  buOk->setDefault(true);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(buBloccoNote);
  bottom->addStretch(1);
  bottom->addWidget(laInfo);
  bottom->addWidget(buYes);
  bottom->addWidget(buOk);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(meInfo, 1);
  layout->addLayout(bottom);

  connect(buOk, &QPushButton::clicked, this, &QDialog::accept);
  // "Si" ends the dialog with Accepted + 1, so a caller can tell it from OK, which gives Accepted.
  connect(buYes, &QPushButton::clicked, this, [this] { done(QDialog::Accepted + 1); });
  connect(buBloccoNote, &QPushButton::clicked, this, [this] { buBloccoNoteClick(); });
}

void TfmZurInfo::SetLines(const QStringList& lines) {
  // Plain lines carry no findings, so a finding left from an earlier call cannot be reached
  // through a new line with the same number.
  m_findings.clear();
  meInfo->setPlainText(lines.join(QLatin1Char('\n')));
}

void TfmZurInfo::SetFindings(const std::vector<TZurFinding>& findings) {
  SetLines(FindingMessages(findings));
  // The findings are assigned after SetLines, which clears them; swapping the two lines would
  // leave the list empty.
  m_findings = findings;
  // The property marks the viewport as already filtered, so repeated SetFindings calls install the
  // filter only once.
  if (meInfo->viewport()->property("zurFindings").isNull()) {
    meInfo->viewport()->setProperty("zurFindings", true);
    meInfo->viewport()->installEventFilter(this);
    meInfo->installEventFilter(this);
  }
  // Enter on a finding goes to its box, so OK stops being the default.
  buOk->setDefault(false);
  buOk->setAutoDefault(false);
  meInfo->setFocus();
}

bool TfmZurInfo::GoToFinding(int line) {
  if (line < 0 || line >= int(m_findings.size()) || !OnGoToFinding) return false;
  // A finding with no field has no box to go to.
  if (m_findings[size_t(line)].field.isEmpty()) return false;
  OnGoToFinding(m_findings[size_t(line)]);
  return true;
}

bool TfmZurInfo::eventFilter(QObject* watched, QEvent* event) {
  if (watched == meInfo->viewport() && event->type() == QEvent::MouseButtonDblClick) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // The block under the pointer is the line number. When it has a finding, the double-click is
    // consumed and selects no word.
    if (GoToFinding(meInfo->cursorForPosition(mouse->position().toPoint()).blockNumber())) return true;
  } else if (watched == meInfo && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // When the cursor's line has a finding, Enter is consumed here. Otherwise it goes on to the
    // dialog.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && GoToFinding(meInfo->textCursor().blockNumber()))
      return true;
  }
  return QDialog::eventFilter(watched, event);
}

QStringList TfmZurInfo::Lines() const {
  return meInfo->toPlainText().split(QLatin1Char('\n'));
}

QString TfmZurInfo::WriteNotepadFile() const {
  // A unique name that stays behind for the editor: the temporary file only
  // reserves it.
  QTemporaryFile reserve(QDir::temp().filePath(QStringLiteral("XXXXXX.txt")));
  // Auto-removal is off, so the reserved name outlives the QTemporaryFile object; the file is
  // closed before QSaveFile takes it over.
  reserve.setAutoRemove(false);
  if (!reserve.open())
    throw EZurError(QStringLiteral("Impossibile creare un file nella cartella temporanea %1.")
                        .arg(QDir::toNativeSeparators(QDir::tempPath())),
                    EZurError::Kind::File, QDir::tempPath());
  const QString path = reserve.fileName();
  reserve.close();
  QSaveFile out(path);
  QByteArray data = meInfo->toPlainText().toUtf8();
  // The added newline ends the last line.
  data.append('\n');
  // Any failure to open, a short write or a failed commit throws, naming the file.
  if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.commit())
    throw EZurError(QStringLiteral("Impossibile scrivere il file %1.").arg(QDir::toNativeSeparators(path)),
                    EZurError::Kind::File, path);
  return path;
}

void TfmZurInfo::buBloccoNoteClick() {
  try {
    // A failure to write the file shows as a message, and the dialog stays open.
    Platform().OpenDocument(WriteNotepadFile());
  } catch (const EZurError& e) {
    VxShowMessage(e.message(), TMsgDlgType::Error);
  }
}
