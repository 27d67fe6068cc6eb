// The rows of a declaration read when the program needs them, and the reload
// of the current declaration.

#include "declaration/zurMDati.h"

#include "declaration/ZurCatalogue.h"
#include "declaration/ZurDeclarationRegistry.h"
#include "platform/ZurError.h"
#include "store/NymDBCds.h"

namespace {

QString F(const char* name) {
  return QString::fromLatin1(name);
}

bool Editing(const TClientDataSet& ds) {
  return ds.State() == TDataSetState::Edit || ds.State() == TDataSetState::Insert;
}

// Runs fn on the unfiltered cover pages and puts filter and position back.
template <typename Fn> auto OnAllCovers(TClientDataSet& covers, Fn fn) {
  const bool filtered = covers.Filtered();
  const TBookmark mark = covers.GetBookmark();
  covers.DisableControls();
  const auto restore = [&] {
    covers.SetFiltered(filtered);
    if (!mark.IsNull() && covers.BookmarkValid(mark)) covers.GotoBookmark(mark);
    covers.EnableControls();
  };
  try {
    covers.SetFiltered(false);
    auto result = fn();
    restore();
    return result;
  } catch (...) {
    restore();
    throw;
  }
}

// Whether a pending change of the dataset belongs to the declaration.
bool HasChangeOf(TClientDataSet& ds, int id) {
  if (!ds.Active() || ds.ChangeCount() == 0) return false;
  bool found = false;
  ds.ForEachChange([&](TChange& change) {
    found = found || change.Value(F(TZurCatalogue::KeyDeclaration)).toInt() == id;
  });
  return found;
}

} // namespace

int TdmZurDati::TaxpayerOf(int id) {
  if (!cdsFrontespizio.Active()) return 0;
  return OnAllCovers(cdsFrontespizio, [&] {
    if (!cdsFrontespizio.Locate(F(TZurCatalogue::KeyDeclaration), id)) return 0;
    return cdsFrontespizio.FieldByName(F(TZurCatalogue::KeyTaxpayer)).AsInteger();
  });
}

bool TdmZurDati::RowsRead(int id) {
  if (m_allRowsInMemory) return true;
  const int afiId = TaxpayerOf(id);
  return afiId == 0 || m_rowsRead.count(afiId) > 0;
}

void TdmZurDati::ReadRows(int id) {
  if (m_allRowsInMemory || !AllActive() || id <= 0) return;
  const int afiId = TaxpayerOf(id);
  if (afiId == 0 || m_rowsRead.count(afiId)) return;
  if (!ReadDeclaration(id, afiId, false)) {
    const QString code = m_registry.count(id) ? m_registry[id].fiscalCode : QString();
    ForgetDeclaration(id, afiId);
    ThrowDeletedElsewhere(code);
  }
}

void TdmZurDati::ThrowDeletedElsewhere(const QString& fiscalCode) {
  throw EZurError(QStringLiteral("La dichiarazione con C.F. %1 è stata eliminata da un'altra postazione ed è "
                                 "stata tolta dall'elenco.")
                      .arg(fiscalCode),
                  EZurError::Kind::Database);
}

bool TdmZurDati::ReadDeclaration(int id, int afiId, bool discardChanges) {
  TNymDBCds& store = RequireStore();
  // An edit in progress belongs to the declaration being left; it is kept.
  if (!discardChanges) PostAll();
  // The version and the five datasets are read as one state of the
  // database: a save of another workstation lands before or after all of
  // them, never between two.
  const auto sets = StoredDataSets();
  std::array<TClientDataSet, 5>& read = m_readBuffers;
  std::optional<TZurDeclarationRegistry::TEntry> entry;
  {
    TNymDBCds::TReading reading(store);
    entry = Registry().Entry(id);
    if (!entry && m_registry.count(id)) return false;
    for (size_t i = 0; i < sets.size(); ++i) {
      store.ReadTaxpayerRows(read[i], m_tableNames[qsizetype(i)], afiId);
      if (!sets[i]->SameFields(read[i]))
        throw EZurError(QStringLiteral("Impossibile leggere la dichiarazione: la struttura di %1 è cambiata "
                                       "nel database. Chiudere e riaprire il programma.")
                            .arg(m_tableNames[qsizetype(i)]),
                        EZurError::Kind::Database);
    }
  }
  // Everything is read: from here on memory changes, and nothing that
  // follows can fail short of memory.
  const bool keepCover = !discardChanges && HasChangeOf(cdsFrontespizio, id);
  for (size_t i = 0; i < sets.size(); ++i) {
    TClientDataSet& ds = *sets[i];
    if (Editing(ds)) ds.Cancel();
    if (i == 0) {
      if (!keepCover) ds.ReplaceRecords(F(TZurCatalogue::KeyDeclaration), id, read[i]);
    } else {
      ds.ReplaceRecords(F(TZurCatalogue::KeyTaxpayer), afiId, read[i]);
    }
  }
  if (entry && !keepCover) m_registry[id] = *entry;
  m_rowsRead.insert(afiId);
  return true;
}

void TdmZurDati::ForgetDeclaration(int id, int afiId) {
  for (TClientDataSet* ds : StoredDataSets()) {
    if (Editing(*ds)) ds->Cancel();
    if (ds == &cdsFrontespizio)
      ds->DropRecords(F(TZurCatalogue::KeyDeclaration), id);
    else if (afiId > 0)
      ds->DropRecords(F(TZurCatalogue::KeyTaxpayer), afiId);
  }
  m_registry.erase(id);
  m_rowsRead.erase(afiId);
}

bool TdmZurDati::CurrentHasPendingChanges() {
  if (m_currentId <= 0) return false;
  for (TClientDataSet* ds : StoredDataSets()) {
    if (!ds->Active()) continue;
    if (Editing(*ds) && (ds == &cdsFrontespizio || ds->Filtered())) return true;
    if (HasChangeOf(*ds, m_currentId)) return true;
  }
  return false;
}

TdmZurDati::TReload TdmZurDati::ReloadCurrent() {
  if (m_allRowsInMemory || !AllActive() || m_currentId <= 0) return TReload::NoDeclaration;
  const int id = m_currentId;
  const int afiId = TaxpayerOf(id);
  if (afiId == 0) return TReload::NoDeclaration;
  if (ReadDeclaration(id, afiId, true)) {
    // The cover page read again takes the place of the one that was current.
    OpenDeclaration(id);
    m_modified = HasPendingChanges();
    ApplyCurrentTaxpayer();
    return TReload::Reloaded;
  }
  ForgetDeclaration(id, afiId);
  cdsFrontespizio.SetFiltered(false);
  if (cdsFrontespizio.IsEmpty())
    ClearCurrentDeclaration();
  else
    EnterDeclaration(0);
  return TReload::Deleted;
}

bool TdmZurDati::Reload() {
  if (CurrentHasPendingChanges()) {
    // Yes loses the changes: Enter answers No.
    TZurQuestion question;
    question.text = QStringLiteral("Le modifiche non salvate andranno perse. Ricaricare?");
    question.defaultAnswer = TModalResult::No;
    if (VxAsk(question) != TModalResult::Yes) return false;
  }
  const QString code = m_currentFiscalCode;
  switch (ReloadCurrent()) {
  case TReload::Reloaded:
    return true;
  case TReload::Deleted:
    VxMessageDlg(QStringLiteral("La dichiarazione con C.F. %1 è stata eliminata da un'altra postazione ed è "
                                "stata tolta dall'elenco.")
                     .arg(code),
                 TMsgDlgType::Information, TMsgDlgButtons::OK);
    return true;
  case TReload::NoDeclaration:
    break;
  }
  return false;
}
