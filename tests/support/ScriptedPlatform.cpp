/*
 * Scripts a test double for the platform interface: while one exists it stands in for the platform
 * in force, and every question asked of it is recorded in m_calls and answered from a per-kind
 * queue filled beforehand. Message boxes, text inputs, file prompts and declaration choices each
 * draw from their own queue, so a test must queue answers in the order the code under test asks.
 * Non-question calls (open, info, run, wait window) are only recorded; the wait cursor and
 * ProcessMessages only bump counters, and progress goes to its own list.
 */
#include "support/ScriptedPlatform.h"

#include "dataset/ClientDataSet.h"
#include "platform/ZurError.h"

// The previous platform is read before SetPlatform(this), so it is the one in force at
// construction.
TScriptedPlatform::TScriptedPlatform() : m_previous(&Platform()) {
  SetPlatform(this);
}

TScriptedPlatform::~TScriptedPlatform() {
  // If the captured platform was this same object, nothing is restored, so no pointer to a
  // destroyed instance is left installed.
  SetPlatform(m_previous == this ? nullptr : m_previous);
}

QStringList TScriptedPlatform::messages() const {
  QStringList out;
  for (const auto& c : m_calls)
    if (c.kind == QLatin1String("message")) out << c.text;
  return out;
}

QStringList TScriptedPlatform::opened() const {
  QStringList out;
  for (const auto& c : m_calls)
    if (c.kind == QLatin1String("open")) out << c.text;
  return out;
}

void TScriptedPlatform::clear() {
  m_calls.clear();
  m_messageAnswers.clear();
  m_inputAnswers.clear();
  m_fileAnswers.clear();
  m_choiceAnswers.clear();
}

TModalResult TScriptedPlatform::MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) {
  m_calls.push_back({QStringLiteral("message"), text, type, buttons});
  // An OK-only box needs no answer: it consumes a queued OK only when one is at the front, so a
  // test may script it or not, while any other queued answer stays for the next real question.
  if (buttons == TMsgDlgButtons::OK) {
    if (!m_messageAnswers.empty() && m_messageAnswers.front() == TModalResult::OK)
      m_messageAnswers.pop_front();
    return TModalResult::OK;
  }
  if (m_messageAnswers.empty())
    throw EZurError(QStringLiteral("Domanda senza risposta: ") + text, EZurError::Kind::Cancelled);
  const TModalResult r = m_messageAnswers.front();
  m_messageAnswers.pop_front();
  return r;
}

TModalResult TScriptedPlatform::Ask(const TZurQuestion& question) {
  const TModalResult r = MessageDlg(question.text, question.type, question.buttons);
  // back() is the entry MessageDlg just pushed; if MessageDlg throws, these two fields are never
  // set.
  m_calls.back().detail = question.detail;
  m_calls.back().defaultAnswer = question.defaultAnswer;
  return r;
}

bool TScriptedPlatform::InputQuery(const QString& caption, const QString& prompt, QString& value) {
  // The fifth member is the proposal: the value the box showed before the scripted answer replaces
  // it.
  m_calls.push_back({QStringLiteral("input"), caption + QLatin1Char('|') + prompt, TMsgDlgType::Information,
                     TMsgDlgButtons::OK, value});
  if (m_inputAnswers.empty())
    throw EZurError(QStringLiteral("Domanda senza risposta: ") + prompt, EZurError::Kind::Cancelled);
  const TextAnswer a = m_inputAnswers.front();
  m_inputAnswers.pop_front();
  // A cancelled answer leaves the caller's value as it was.
  if (a.ok) value = a.value;
  return a.ok;
}

bool TScriptedPlatform::PromptForFileName(QString& fileName, const QString&, const QString&,
                                          const QString& title, const QString&, bool) {
  m_calls.push_back({QStringLiteral("file"), title});
  if (m_fileAnswers.empty())
    throw EZurError(QStringLiteral("Domanda senza risposta: ") + title, EZurError::Kind::Cancelled);
  const TextAnswer a = m_fileAnswers.front();
  m_fileAnswers.pop_front();
  if (a.ok) fileName = a.value;
  return a.ok;
}

void TScriptedPlatform::OpenDocument(const QString& path) {
  m_calls.push_back({QStringLiteral("open"), path});
}

void TScriptedPlatform::SetWaitCursor(bool on) {
  // Each on adds one and each off subtracts one, so balanced calls bring the depth back to 0 and
  // an extra off makes it negative.
  m_waitDepth += on ? 1 : -1;
}

void TScriptedPlatform::ShowWaitWindow(bool on) {
  m_calls.push_back({QStringLiteral("wait"), on ? QStringLiteral("on") : QStringLiteral("off")});
}

void TScriptedPlatform::WaitProgress(qint64 done, qint64 total) {
  m_progress << QStringLiteral("%1/%2").arg(done).arg(total);
}

void TScriptedPlatform::ProcessMessages() {
  ++m_processCount;
}

void TScriptedPlatform::ShowInfo(const QStringList& lines) {
  m_calls.push_back({QStringLiteral("info"), lines.join(QLatin1Char('\n'))});
}

int TScriptedPlatform::RunAndWait(const QString& program, const QStringList& arguments) {
  m_calls.push_back({QStringLiteral("run"), program + QLatin1Char(' ') + arguments.join(QLatin1Char(' '))});
  return m_runResult;
}

int TScriptedPlatform::ChooseDeclaration(TZurChoiceMode mode, TClientDataSet& frontespizio) {
  // The text is the mode and the cover-page count, e.g. "open 3" for three records.
  m_calls.push_back({QStringLiteral("choice"),
                     QStringLiteral("%1 %2")
                         .arg(mode == TZurChoiceMode::Open ? QStringLiteral("open") : QStringLiteral("del"))
                         .arg(frontespizio.RecordCount())});
  if (m_choiceAnswers.empty())
    throw EZurError(QStringLiteral("Domanda senza risposta: Scelta modello di lavoro"),
                    EZurError::Kind::Cancelled);
  const int r = m_choiceAnswers.front();
  m_choiceAnswers.pop_front();
  return r;
}
