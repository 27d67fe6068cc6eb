#pragma once

#include "platform/Platform.h"

#include <QDialog>
#include <QStringList>
#include <functional>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// "Informazioni": the list of message lines of a failed check, in a read-only
// memo that wraps long lines, which the clerk can scroll, with "Blocco note" to take the lines
// into a text file opened with the desktop's editor.
class TfmZurInfo : public QDialog {
public:
  explicit TfmZurInfo(QWidget* parent = nullptr);

  void SetLines(const QStringList& lines);
  QStringList Lines() const;
  // The findings of the checks, one per line. Double-clicking a finding, or
  // Enter on the line of the cursor, hands it to OnGoToFinding (the main
  // window shows its page and puts the focus into its box); the window
  // stays open.
  void SetFindings(const std::vector<TZurFinding>& findings);
  std::function<void(const TZurFinding&)> OnGoToFinding;
  // Hands the finding of that line (0-based) to OnGoToFinding; false when
  // the line has none.
  bool GoToFinding(int line);

  // Writes the memo's lines into a new .txt file in the user's temporary
  // folder and returns its path; EZurError when it cannot be written.
  QString WriteNotepadFile() const;

  QPlainTextEdit* meInfo;
  QPushButton* buOk;
  QPushButton* buYes;
  QLabel* laInfo;
  QPushButton* buBloccoNote;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void buBloccoNoteClick();
  std::vector<TZurFinding> m_findings;
};
