/*
 * Keeps the change log of a client data set, where each record carries a status, a copy of its
 * original values and a log sequence. TChange wraps one logged record so a callback can read its
 * old and new values and write values back. MergeChangeLog accepts the log and CancelUpdates
 * reverts it. ForEachChange walks the changed records in logged order. ReplaceRecords and
 * DropRecords swap in or remove every record that matches a key field value, adjusting the change
 * count. The operations that check state require Browse state, so an open edit or insert must be
 * posted or cancelled first.
 */
#include "dataset/ClientDataSet.h"

#include "dataset/ClientDataSetRecord.h"
#include <algorithm>

using namespace zurcds;

// --- change ---------------------------------------------------------------------

TUpdateStatus TChange::UpdateKind() const {
  return static_cast<TClientDataSet::TRecord*>(m_record)->status;
}

// An inserted record has no old value, so this returns a null of the field's type. Otherwise it
// reads the saved original values if the record was edited, else the current values.
QVariant TChange::OldValue(const QString& name) const {
  const TField& f = m_dataSet->StoredField(name);
  const auto* r = static_cast<TClientDataSet::TRecord*>(m_record);
  if (r->status == TUpdateStatus::usInserted) return FieldValueToVariant(kNullValue, f.DataType());
  const auto& source = r->original.empty() ? r->values : r->original;
  return FieldValueToVariant(source[size_t(f.m_slot)], f.DataType());
}

// An invalid QVariant means no new value: unchanged fields of a modified record, and any deleted
// or unmodified record. For example, a modified field whose original is "A" and whose current
// value is "A" returns invalid, and Value then falls back to OldValue and returns "A".
QVariant TChange::NewValue(const QString& name) const {
  const TField& f = m_dataSet->StoredField(name);
  const auto* r = static_cast<TClientDataSet::TRecord*>(m_record);
  const size_t slot = size_t(f.m_slot);
  switch (r->status) {
  case TUpdateStatus::usInserted:
    return FieldValueToVariant(r->values[slot], f.DataType());
  case TUpdateStatus::usModified:
    if (r->original.empty() || r->values[slot] != r->original[slot])
      return FieldValueToVariant(r->values[slot], f.DataType());
    return QVariant();
  default:
    return QVariant();
  }
}

QVariant TChange::Value(const QString& name) const {
  QVariant v = NewValue(name);
  return v.isValid() ? v : OldValue(name);
}

// Writes straight into the current values without touching status, original or change count. The
// flag makes the refresh at the end of ForEachChange rebuild the view.
void TChange::SetValue(const QString& name, const QVariant& value) {
  const TField& f = m_dataSet->StoredField(name);
  auto* r = static_cast<TClientDataSet::TRecord*>(m_record);
  if (r->status == TUpdateStatus::usDeleted)
    throw EZurError(
        QStringLiteral("Impossibile assegnare il campo '%1' di un record cancellato.").arg(f.FieldName()),
        EZurError::Kind::Assertion);
  r->values[size_t(f.m_slot)] = FieldValueFromVariant(value, f.DataType(), f.Size(), f.FieldName());
  m_dataSet->m_changesWritten = true;
}

// --- change log -----------------------------------------------------------------

TUpdateStatus TClientDataSet::UpdateStatus() const {
  // In Browse state, m_deltaRecord is set only while ForEachChange runs a callback, so inside the
  // callback the status is the visited change's status and not the cursor record's.
  switch (m_state) {
  case TDataSetState::Inactive:
    return TUpdateStatus::usUnmodified;
  case TDataSetState::Insert:
    return TUpdateStatus::usInserted;
  case TDataSetState::Edit:
    return m_editTarget->status;
  case TDataSetState::CalcFields:
    // When the calculated record is the edit buffer, the status follows the record being edited,
    // or counts as inserted when no edit target exists.
    if (m_calcRecord == m_editBuffer.get())
      return m_editTarget ? m_editTarget->status : TUpdateStatus::usInserted;
    return m_calcRecord->status;
  case TDataSetState::Browse:
    break;
  }
  const TRecord* r = m_deltaRecord ? m_deltaRecord : CurrentRecord();
  return r ? r->status : TUpdateStatus::usUnmodified;
}

void TClientDataSet::CheckBrowseState(const char* operation) const {
  CheckActive();
  if (m_state != TDataSetState::Browse)
    throw EZurError(QStringLiteral("Operazione non consentita durante la modifica di un record: %1.")
                        .arg(QString::fromUtf8(operation)),
                    EZurError::Kind::Assertion);
}

// Deleted records are erased for good, and every survivor becomes unmodified with no saved
// original.
void TClientDataSet::MergeChangeLog() {
  CheckBrowseState("accettazione delle modifiche");
  std::erase_if(m_records, [](const TRecordPtr& r) { return r->status == TUpdateStatus::usDeleted; });
  for (const TRecordPtr& r : m_records) {
    r->status = TUpdateStatus::usUnmodified;
    r->original.clear();
    r->logSequence = 0;
  }
  m_changeCount = 0;
}

void TClientDataSet::CancelUpdates() {
  CheckActive();
  CheckNotCalculating();
  if (m_state == TDataSetState::Edit || m_state == TDataSetState::Insert) Cancel();
  // The cursor record is forgotten if it is about to be erased, so no dangling pointer reaches
  // RestoreCursor.
  TRecord* keep = CurrentRecord();
  if (keep && keep->status == TUpdateStatus::usInserted) keep = nullptr;
  std::erase_if(m_records, [](const TRecordPtr& r) { return r->status == TUpdateStatus::usInserted; });
  for (const TRecordPtr& r : m_records) {
    // Only edited records have an original to restore. Deleted records also become unmodified,
    // which brings them back.
    if (!r->original.empty()) r->values = std::move(r->original);
    r->original.clear();
    r->status = TUpdateStatus::usUnmodified;
    r->logSequence = 0;
  }
  m_changeCount = 0;
  RebuildView();
  RestoreCursor(keep);
  Notify(TNotify::DataSet);
}

void TClientDataSet::ForEachChange(const std::function<void(TChange&)>& fn) {
  CheckBrowseState("lettura delle modifiche");
  // Only non-unmodified records are collected, then sorted by log sequence so the callback sees
  // changes in the order they were logged.
  std::vector<TRecordPtr> changed;
  for (const TRecordPtr& r : m_records)
    if (r->status != TUpdateStatus::usUnmodified) changed.push_back(r);
  std::sort(changed.begin(), changed.end(),
            [](const TRecordPtr& a, const TRecordPtr& b) { return a->logSequence < b->logSequence; });
  // Cleared first so that only writes made during this walk trigger the refresh.
  m_changesWritten = false;
  // The destructor also runs if fn throws, so m_deltaRecord is always cleared and any written
  // changes are still shown.
  struct Refresh {
    TClientDataSet& ds;
    ~Refresh() {
      ds.m_deltaRecord = nullptr;
      if (!ds.m_changesWritten) return;
      // Keys written by the store may move records in the view.
      TRecord* keep = ds.CurrentRecord();
      ds.RebuildView();
      ds.RestoreCursor(keep);
      ds.Notify(TNotify::DataSet);
    }
  } refresh{*this};
  for (const TRecordPtr& r : changed) {
    TChange change(this, r.get());
    m_deltaRecord = r.get();
    fn(change);
    m_deltaRecord = nullptr;
  }
}

// --- records read in parts ---------------------------------------------------------

bool TClientDataSet::SameFields(const TClientDataSet& other) const {
  // Fields are compared by position: same count, type, calculated flag, and name ignoring case, so
  // a reordered field list counts as different.
  bool same = other.m_fieldPtrs.size() == m_fieldPtrs.size();
  for (size_t i = 0; same && i < m_fieldPtrs.size(); ++i)
    same = m_fieldPtrs[i]->DataType() == other.m_fieldPtrs[i]->DataType() &&
           m_fieldPtrs[i]->Calculated() == other.m_fieldPtrs[i]->Calculated() &&
           SameNameIgnoringCase(m_fieldPtrs[i]->FieldName(), other.m_fieldPtrs[i]->FieldName());
  return same;
}

// Non-deleted source records move into this set as unmodified, and the source is left empty. Here,
// every record matching the key is removed, and the incoming block takes the place of the first
// match. Example: keys [1,2,2,3] with key 2 and two incoming records gives [1,new,new,3]; with no
// match the block goes at the end.
void TClientDataSet::ReplaceRecords(const QString& name, const QVariant& value, TClientDataSet& source) {
  CheckBrowseState("sostituzione dei record letti");
  source.CheckBrowseState("cessione dei record letti");
  if (!SameFields(source))
    throw EZurError(QStringLiteral("Impossibile aggiungere i record letti: la struttura dei dati è diversa."),
                    EZurError::Kind::Assertion);
  const TField& field = StoredField(name);
  const TFieldValue wanted = FieldValueFromVariant(value, field.DataType(), field.Size(), field.FieldName());
  const size_t slot = size_t(field.m_slot);
  TRecord* keep = CurrentRecord();
  std::vector<TRecordPtr> incoming;
  incoming.reserve(source.m_records.size());
  for (TRecordPtr& r : source.m_records) {
    if (r->status == TUpdateStatus::usDeleted) continue;
    r->original.clear();
    r->status = TUpdateStatus::usUnmodified;
    r->logSequence = 0;
    // Calculated values are reset to this set's calc count and left empty.
    r->calc.assign(size_t(m_calcCount), TFieldValue());
    incoming.push_back(std::move(r));
  }
  source.m_records.clear();
  source.m_changeCount = 0;
  source.RebuildView();
  source.SetCursor(0);

  // The first replaced record's place, then the others go.
  qsizetype at = -1;
  std::vector<TRecordPtr> kept;
  kept.reserve(m_records.size() + incoming.size());
  for (TRecordPtr& r : m_records) {
    // The original value also counts, so a record whose key was edited is still matched by its old
    // key.
    const bool match = r->values[slot] == wanted || (!r->original.empty() && r->original[slot] == wanted);
    if (!match) {
      kept.push_back(std::move(r));
      continue;
    }
    if (at < 0) at = qsizetype(kept.size());
    // Matched records are not copied into kept, so they disappear when m_records is replaced. Any
    // logged change they held leaves the count.
    if (r->status != TUpdateStatus::usUnmodified) --m_changeCount;
    if (r.get() == keep) keep = nullptr;
  }
  if (at < 0) at = qsizetype(kept.size());
  kept.insert(kept.begin() + at, std::make_move_iterator(incoming.begin()),
              std::make_move_iterator(incoming.end()));
  m_records = std::move(kept);
  RenumberOrder();
  m_hasData = true;
  RebuildView();
  RestoreCursor(keep);
  Notify(TNotify::DataSet);
}

// Returns how many records were removed, matching by current or original key value. When nothing
// matches, it returns 0 before any rebuild or notification.
int TClientDataSet::DropRecords(const QString& name, const QVariant& value) {
  CheckBrowseState("rimozione dei record");
  const TField& field = StoredField(name);
  const TFieldValue wanted = FieldValueFromVariant(value, field.DataType(), field.Size(), field.FieldName());
  const size_t slot = size_t(field.m_slot);
  TRecord* keep = CurrentRecord();
  int dropped = 0;
  std::erase_if(m_records, [&](const TRecordPtr& r) {
    const auto& current = r->values[slot];
    const bool match = current == wanted || (!r->original.empty() && r->original[slot] == wanted);
    if (!match) return false;
    if (r->status != TUpdateStatus::usUnmodified) --m_changeCount;
    if (r.get() == keep) keep = nullptr;
    ++dropped;
    return true;
  });
  if (dropped == 0) return 0;
  RebuildView();
  RestoreCursor(keep);
  Notify(TNotify::DataSet);
  return dropped;
}
