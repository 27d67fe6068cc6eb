/*
 * Copies every page, or a list of pages, of a PDF file into a new document and saves it where the
 * user picks, and returns a TResult that tells where the flow stopped. One PDF engine is made on
 * first use, kept in m_pdf and reused by later calls. Each call loads the source into it, adds a
 * target document, and removes both again on every way out. Failures and questions reach the user
 * as message dialogs.
 */
#include "print/zurPaginePDF.h"

#include "platform/Platform.h"
#include "platform/ZurError.h"
#include "platform/ZurOutputFile.h"

#include <QFileInfo>

TZurPaginePDF::TZurPaginePDF() = default;
TZurPaginePDF::~TZurPaginePDF() = default;

TZurPaginePDF::TResult TZurPaginePDF::Copia(const QString& sourcePath, bool allPages, const QString& pageList,
                                            const QString& proposedName) {
  // A path that is not a regular file ends here, before any dialog is shown or the engine is made.
  if (!QFileInfo(sourcePath).isFile()) return TResult::NoSource;
  if (!m_pdf) m_pdf = std::make_unique<TPqlPdf>();
  TPqlPdf& pdf = *m_pdf;
  if (pdf.LoadFromFile(sourcePath) == 0) {
    VxMessageDlg(QStringLiteral("Errore durante l'apertura del PDF."), TMsgDlgType::Error,
                 TMsgDlgButtons::OK);
    return TResult::OpenFailed;
  }
  pdf.Unencrypt();
  const int source = pdf.SelectedDocument();
  // With allPages and a 12-page source the range is "1-12"; otherwise the caller's list goes to
  // the engine unchanged.
  const QString pages = allPages ? QStringLiteral("1-") + QString::number(pdf.PageCount()) : pageList;
  const int target = pdf.NewDocument();
  // Whatever happens next, the engine keeps no documents of this copy.
  struct TCleanup {
    TPqlPdf& pdf;
    int source, target;
    // As a local destructor it runs on every return below, the early ones for a refused copy or a
    // cancelled save included.
    ~TCleanup() {
      pdf.RemoveDocument(source);
      pdf.RemoveDocument(target);
    }
  } cleanup{pdf, source, target};

  if (pdf.CopyPageRanges(source, pages) == 0) {
    VxMessageDlg(
        QStringLiteral(
            "Errore durante la copia delle pagine, provare a cambiare le pagine selezionate selezionati"),
        TMsgDlgType::Error, TMsgDlgButtons::OK);
    return TResult::CopyFailed;
  }
  pdf.DeletePages(1, 1);

  QString fileName = proposedName;
  // The overwrite question below is the only one: the save dialog asks none.
  if (!Platform().PromptForSaveFileNameCallerConfirms(fileName, QStringLiteral("Adobe Acrobat (*.pdf)|*.pdf"),
                                                      QStringLiteral("pdf"), QStringLiteral("Salva..."),
                                                      QString()))
    return TResult::NotSaved;
  // A target that must not be written is refused before the overwrite
  // question, which would otherwise offer to replace it.
  try {
    zur::CheckOutputPath(fileName);
  } catch (const EZurError& e) {
    VxMessageDlg(e.message(), TMsgDlgType::Error, TMsgDlgButtons::OK);
    return TResult::WriteFailed;
  }
  // Declining the overwrite gives NotSaved rather than WriteFailed, so the caller can tell a
  // choice from an error.
  if (QFileInfo::exists(fileName) &&
      VxMessageDlg(QStringLiteral("Sovrascrivere il file già presente?"), TMsgDlgType::Confirmation,
                   TMsgDlgButtons::YesNo) != TModalResult::Yes)
    return TResult::NotSaved;
  try {
    // The bytes are taken from the engine while the guard still holds both documents.
    zur::WriteOutputFile(fileName, pdf.SaveToMemory(), false);
  } catch (const EZurError& e) {
    VxMessageDlg(QStringLiteral("Errore durante il salvataggio del file ") + fileName + QStringLiteral("\n") +
                     e.message(),
                 TMsgDlgType::Error, TMsgDlgButtons::OK);
    return TResult::WriteFailed;
  }
  VxMessageDlg(QStringLiteral("Creazione terminata con successo:\n\r") +
                   QFileInfo(fileName).absoluteFilePath(),
               TMsgDlgType::Information, TMsgDlgButtons::OK);
  return TResult::Saved;
}
