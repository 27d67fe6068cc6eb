// The commands of the main window on the current declaration: choose, new,
// open, delete, and none current.

#include "declaration/zurMDati.h"

#include "platform/zurUGlobal.h"

int TdmZurDati::ChooseDeclaration(TZurChoiceMode mode) {
  cdsFrontespizio.SetFiltered(false);
  cdsFrontespizio.First();
  return Platform().ChooseDeclaration(mode, cdsFrontespizio);
}

int TdmZurDati::New() {
  PostAll();
  const int id = NewDeclaration();
  ApplyCurrentTaxpayer();
  return id;
}

int TdmZurDati::Open() {
  cdsFrontespizio.SetFiltered(false);
  int id = 0;
  if (cdsFrontespizio.RecordCount() != 1) {
    id = ChooseDeclaration(TZurChoiceMode::Open);
    if (id == -1) {
      New();
      return m_currentId;
    }
  }
  EnterDeclaration(id);
  return m_currentId;
}

bool TdmZurDati::EnterDeclaration(int id) {
  if (!OpenDeclaration(id)) return false;
  PostAll();
  // Changes not yet saved, of this or of the declaration left, keep the flag
  // set: the close query must still offer to save them.
  SetModified(HasPendingChanges());
  ApplyCurrentTaxpayer();
  return true;
}

bool TdmZurDati::Delete() {
  const int id = ChooseDeclaration(TZurChoiceMode::Delete);
  // 0 is what the choice gives when it is closed without a choice.
  if (id <= 0) return false;
  // The question names what it deletes, and Enter keeps it.
  TZurQuestion question;
  question.text = QStringLiteral("Confermi la cancellazione del modello?");
  question.detail = DeclarationLabel(id);
  question.defaultAnswer = TModalResult::No;
  if (VxAsk(question) != TModalResult::Yes) return false;
  DeleteDeclaration(id);
  return true;
}

void TdmZurDati::DeleteDeclaration(int id) {
  PostAll();
  // Rows never read would stay in the database, belonging to nothing.
  ReadRows(id);
  const QString filter = QStringLiteral("IIRAPID ='%1'").arg(id);
  for (TClientDataSet* ds : {&cdsFrontespizio, &cdsQuadroIS, &cdsQuadroIK, &cdsQuadroIR, &cdsQuadroIRVar}) {
    ds->SetFiltered(false);
    ds->SetFilter(filter);
    ds->SetFiltered(true);
    while (!ds->IsEmpty()) {
      ds->First();
      ds->Delete();
    }
    ds->SetFiltered(false);
  }
  // Until the save gets through, the deletion is a change like any other.
  SetModified(true);
  SaveStored(id);
  // The deleted declaration must not stay current: the first remaining one
  // takes its place, or none when it was the last.
  if (cdsFrontespizio.IsEmpty())
    ClearCurrentDeclaration();
  else
    EnterDeclaration(0);
}

void TdmZurDati::ClearCurrentDeclaration() {
  m_currentId = 0;
  m_currentFiscalCode.clear();
  m_currentAfiId = 0;
  SetModified(HasPendingChanges());
  for (TClientDataSet* ds : {&cdsQuadroIK, &cdsQuadroIS, &cdsQuadroIR, &cdsQuadroIRVar}) {
    ds->SetFiltered(false);
    ds->SetFilter(QStringLiteral("IAFIID = 0"));
    ds->SetFiltered(true);
  }
}
