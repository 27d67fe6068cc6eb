/*
 * A modal picker over a named code table; ChooseCode opens it for a dataset field and writes the
 * chosen code into that field. On the first show, FormShow loads the table into the in-memory
 * dataset cdsTable, which holds a display field C<n> and a natural-order key K<n> for each
 * declared column. The grid is a copy of the dataset built by FillGrid. The dataset's cursor is
 * the real current row, and SyncGrid mirrors it into the grid and the row marker. Clicking a
 * column title sorts by that column's key and makes it the search column. Typing in the search box
 * locates a record in that column. Every key pressed in the four main controls reaches HandleKey
 * first.
 */
#include "ui/zurFXMLTable.h"

#include "platform/Platform.h"
#include "platform/ZurError.h"
#include "ui/ZurQtPlatform.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The marker of the current row in the grid's row indicator.
const QString kCurrentRow = QStringLiteral("\u25B8");

// Columns are as wide as their declared length, within reason: a long
// description column stretches to the window instead.
constexpr int kMaxColumnChars = 60;

// The order a clerk expects of codes: runs of digits compare by their value
// ("2" before "10"), everything else as written, letter case counting.
QString NaturalKey(const QString& text) {
  // Each run of digits is left-padded with zeros to ten characters, so runs of up to ten digits
  // compare by value. For example, "A2" becomes "A0000000002" and "A10" becomes "A0000000010",
  // which sorts after it. A run of ten or more digits is copied without padding.
  constexpr qsizetype kDigits = 10;
  const auto digit = [&](qsizetype i) { return text[i] >= u'0' && text[i] <= u'9'; };
  QString key;
  key.reserve(text.size());
  for (qsizetype i = 0; i < text.size();) {
    if (!digit(i)) {
      key += text[i++];
      continue;
    }
    qsizetype end = i;
    while (end < text.size() && digit(end))
      ++end;
    if (end - i < kDigits) key += QString(kDigits - (end - i), u'0');
    key += QStringView(text).mid(i, end - i);
    i = end;
  }
  return key;
}

} // namespace

TfmZurXMLTable::TfmZurXMLTable(const QString& tableName, QWidget* parent)
    : QDialog(parent), m_tableName(tableName) {
  setObjectName(QStringLiteral("fmZurXMLTable"));
  setWindowTitle(tableName);
  resize(620, 440);

  paDescrizione = new QFrame(this);
  paDescrizione->setObjectName(QStringLiteral("paDescrizione"));
  paDescrizione->setFrameShape(QFrame::StyledPanel);
  laDescrizione = new QLabel(paDescrizione);
  laDescrizione->setObjectName(QStringLiteral("laDescrizione"));
  laDescrizione->setTextFormat(Qt::PlainText);
  laDescrizione->setWordWrap(true);
  laDescrizione->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Leaves room for three lines of description above the grid.
  laDescrizione->setMinimumHeight(laDescrizione->fontMetrics().lineSpacing() * 3);
  auto* descrizione = new QVBoxLayout(paDescrizione);
  descrizione->addWidget(laDescrizione);

  dgDati = new QTableWidget(this);
  dgDati->setObjectName(QStringLiteral("dgDati"));
  dgDati->setEditTriggers(QAbstractItemView::NoEditTriggers);
  dgDati->setSelectionBehavior(QAbstractItemView::SelectRows);
  dgDati->setSelectionMode(QAbstractItemView::SingleSelection);
  dgDati->setTabKeyNavigation(false);
  dgDati->setWordWrap(false);
  QHeaderView* titles = dgDati->horizontalHeader();
  titles->setSectionsClickable(true);
  titles->setSectionResizeMode(QHeaderView::Interactive);
  titles->setStretchLastSection(true);
  titles->setSortIndicatorShown(true);
  dgDati->setAccessibleName(QStringLiteral("Codici della tabella"));
  QHeaderView* indicator = dgDati->verticalHeader();
  // Sets a fixed row height of font height + 6. VisibleRows also uses this height as its unit for
  // paging.
  indicator->setDefaultSectionSize(dgDati->fontMetrics().height() + 6);
  indicator->setSectionResizeMode(QHeaderView::Fixed);
  indicator->setMinimumWidth(16);

  Label1 = new QLabel(QStringLiteral("&Cerca nel campo:"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  laNomeCampo = new QLabel(this);
  laNomeCampo->setObjectName(QStringLiteral("laNomeCampo"));
  QFont bold = laNomeCampo->font();
  bold.setBold(true);
  laNomeCampo->setFont(bold);
  edCerca = new QLineEdit(this);
  edCerca->setObjectName(QStringLiteral("edCerca"));
  Label1->setBuddy(edCerca);

  buOk = new QPushButton(QStringLiteral("&Ok"), this);
  buOk->setObjectName(QStringLiteral("buOk"));
  buOk->setDefault(true);
  buAnnulla = new QPushButton(QStringLiteral("&Annulla"), this);
  buAnnulla->setObjectName(QStringLiteral("buAnnulla"));

  auto* search = new QHBoxLayout;
  search->addWidget(Label1);
  search->addWidget(laNomeCampo);
  search->addWidget(edCerca, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(buOk);
  buttons->addWidget(buAnnulla);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(paDescrizione);
  layout->addWidget(dgDati, 1);
  layout->addLayout(search);
  layout->addLayout(buttons);
  // Tab goes from the search box to the grid, then Ok, then Annulla. The grid has Tab navigation
  // turned off, so Tab leaves it instead of moving between cells.
  setTabOrder(edCerca, dgDati);
  setTabOrder(dgDati, buOk);
  setTabOrder(buOk, buAnnulla);

  // The dialog sees the keys before whichever control has the focus.
  for (QWidget* w : {static_cast<QWidget*>(edCerca), static_cast<QWidget*>(dgDati),
                     static_cast<QWidget*>(buOk), static_cast<QWidget*>(buAnnulla)})
    w->installEventFilter(this);

  connect(buOk, &QPushButton::clicked, this, [this] { Choose(); });
  connect(buAnnulla, &QPushButton::clicked, this, &QDialog::reject);
  connect(titles, &QHeaderView::sectionClicked, this, [this](int c) { SortByColumn(c); });
  connect(dgDati, &QTableWidget::cellDoubleClicked, this, [this] { Choose(); });
  // A change of the grid's current row moves the dataset cursor. GridRowChosen ignores these
  // signals while m_filling is set.
  connect(dgDati, &QTableWidget::currentCellChanged, this, [this](int row) { GridRowChosen(row); });
  connect(edCerca, &QLineEdit::textChanged, this, [this](const QString& t) { edCercaChange(t); });
}

void TfmZurXMLTable::ChooseCode(const QString& tableName, TField& field) {
  // The description is cleared first, so a cancelled or failed pick leaves no description from an
  // earlier pick.
  zur::ClearLastChosenDescription();
  if (!zur::CodeTableFileExists()) {
    VxShowMessage(zur::CodeTableMissingText(), TMsgDlgType::Warning);
    return;
  }
  TClientDataSet& dataSet = field.DataSet();
  // With an inactive dataset there is nothing to write to, so no dialog is shown.
  if (!dataSet.Active()) return;
  TfmZurXMLTable dlg(tableName, TZurQtPlatform::DialogParent());
  if (dlg.exec() != QDialog::Accepted) return;
  // Only an accepted dialog with a current row writes. The dataset is put into edit mode only if
  // it was browsing; any other state is left as it is.
  if (const std::optional<QString>& code = dlg.ChosenValue()) {
    if (dataSet.State() == TDataSetState::Browse) dataSet.Edit();
    field.SetAsString(*code);
  }
  // The description is kept even when no code was written: it is an empty text when the table had
  // no rows. It stays cleared when the table has no description column.
  if (const std::optional<QString> description = dlg.CurrentDescription())
    zur::SetLastChosenDescription(*description);
}

bool TfmZurXMLTable::CodeExists(const QString& tableName, const QString& text) {
  return zur::CodeExists(tableName, text);
}

void TfmZurXMLTable::FormShow() {
  // m_loaded is set before loading, so a failed load is not tried again on the next show.
  m_loaded = true;
  m_table = {};
  cdsTable.Close();
  cdsTable.ClearFields();
  try {
    m_table = zur::LoadCodeTable(m_tableName);
    BuildDataSet();
  } catch (const EZurError& e) {
    // On failure all state is reset, so the dialog shows an empty grid with no search field and no
    // description panel rather than half a table.
    m_table = {};
    cdsTable.Close();
    cdsTable.ClearFields();
    paDescrizione->hide();
    laNomeCampo->clear();
    FillGrid();
    VxShowMessage(zur::CodeTableLoadText(e.message()), TMsgDlgType::Warning);
    return;
  }
  setWindowTitle(m_table.caption);
  laDescrizione->setText(m_table.description);
  paDescrizione->setVisible(!m_table.description.isEmpty());
  // SortByColumn(0) sets the natural-order index on the first column and refills the grid. The
  // second First puts the cursor on the first record in that order before the final sync.
  cdsTable.First();
  SortByColumn(0);
  cdsTable.First();
  SyncGrid();
}

void TfmZurXMLTable::BuildDataSet() {
  // Field layout: C1..Cn hold the shown values at positions 0..n-1, and K1..Kn hold their sort
  // keys at n..2n-1. SortByColumn and edCercaChange both rely on this layout.
  const int columns = int(m_table.columns.size());
  for (int c = 0; c < columns; ++c)
    cdsTable.AddFieldDef(QStringLiteral("C%1").arg(c + 1), TFieldType::String,
                         m_table.columns[size_t(c)].length);
  // Each column's sort key: at most ten characters for each one listed.
  for (int c = 0; c < columns; ++c)
    cdsTable.AddFieldDef(QStringLiteral("K%1").arg(c + 1), TFieldType::String,
                         10 * m_table.columns[size_t(c)].length);
  cdsTable.CreateDataSet();
  // Further declared columns stay empty: a row holds a code and its description.
  for (const TZurCodeRow& row : m_table.rows) {
    cdsTable.Append();
    cdsTable.Field(0).SetAsString(row.value);
    cdsTable.Field(1).SetAsString(row.desc);
    for (int c = 0; c < columns; ++c)
      cdsTable.Field(columns + c).SetAsString(NaturalKey(cdsTable.Field(c).AsString()));
    cdsTable.Post();
  }
}

void TfmZurXMLTable::FillGrid() {
  // m_filling mutes GridRowChosen while clearing the grid and setting items moves its current
  // cell.
  m_filling = true;
  dgDati->clear();
  const int columns = cdsTable.Active() ? int(m_table.columns.size()) : 0;
  const int rows = cdsTable.Active() ? cdsTable.RecordCount() : 0;
  dgDati->setColumnCount(columns);
  dgDati->setRowCount(rows);
  QStringList titles;
  for (const TZurCodeColumn& c : m_table.columns)
    titles << c.name;
  dgDati->setHorizontalHeaderLabels(titles);
  // Empty labels create one header item per row, which SyncGrid then writes its marker into.
  dgDati->setVerticalHeaderLabels(QStringList(rows, QString()));
  if (rows > 0) {
    // Walking the records moves the cursor, so the bookmark puts it back on the record that was
    // current.
    const TBookmark keep = cdsTable.GetBookmark();
    int row = 0;
    for (cdsTable.First(); !cdsTable.Eof(); cdsTable.Next(), ++row)
      for (int c = 0; c < columns; ++c)
        dgDati->setItem(row, c, new QTableWidgetItem(cdsTable.Field(c).AsString()));
    cdsTable.GotoBookmark(keep);
  }
  const int charWidth = dgDati->fontMetrics().averageCharWidth();
  for (int c = 0; c < columns; ++c) {
    const TZurCodeColumn& column = m_table.columns[size_t(c)];
    // The width in characters is the larger of the declared length and the title length, capped at
    // kMaxColumnChars. For example, length 5 with the title "Codice" gives 6 characters, so the
    // column is 6 × average char width + 24 pixels.
    const int chars = qMin(kMaxColumnChars, qMax(column.length, int(column.name.size())));
    dgDati->setColumnWidth(c, chars * charWidth + 24);
  }
  m_filling = false;
}

void TfmZurXMLTable::SyncGrid() {
  if (!cdsTable.Active() || cdsTable.IsEmpty()) return;
  m_filling = true;
  // RecNo counts from 1 and grid rows count from 0, so record 1 is row 0.
  const int row = cdsTable.RecNo() - 1;
  // Keeps the column the user was on, or the first column when none is current.
  dgDati->setCurrentCell(row, qMax(0, dgDati->currentColumn()));
  for (int r = 0; r < dgDati->rowCount(); ++r)
    if (QTableWidgetItem* mark = dgDati->verticalHeaderItem(r))
      mark->setText(r == row ? kCurrentRow : QString());
  m_filling = false;
}

void TfmZurXMLTable::GridRowChosen(int row) {
  if (m_filling || row < 0 || !cdsTable.Active() || cdsTable.IsEmpty()) return;
  // Grid row 0 becomes record 1; SyncGrid then moves the marker to match.
  cdsTable.SetRecNo(row + 1);
  SyncGrid();
}

void TfmZurXMLTable::SortByColumn(int column) {
  const int columns = int(m_table.columns.size());
  if (!cdsTable.Active() || column < 0 || column >= columns) return;
  // The index uses the column's K field, so "2" sorts before "10".
  cdsTable.SetIndexFieldNames(cdsTable.Field(columns + column).FieldName());
  m_sortColumn = column;
  laNomeCampo->setText(m_table.columns[size_t(column)].name);
  dgDati->horizontalHeader()->setSortIndicator(column, Qt::AscendingOrder);
  FillGrid();
  // The search box is emptied because its text applied to the previous column. An empty text moves
  // nothing in edCercaChange.
  edCerca->clear();
  SyncGrid();
}

void TfmZurXMLTable::edCercaChange(const QString& text) {
  // Locate searches the shown C field of the sort column, not its key, so the typed text matches
  // what the user sees.
  if (text.isEmpty() || !cdsTable.Active()) return;
  // Letter case counts: "a" does not find "A10".
  if (cdsTable.Locate(cdsTable.Field(m_sortColumn).FieldName(), text, TLocateOptions{false, true}))
    SyncGrid();
}

void TfmZurXMLTable::Choose() {
  // Accepting with an empty or inactive table leaves no chosen value, and ChooseCode then writes
  // nothing.
  m_chosen.reset();
  if (cdsTable.Active() && !cdsTable.IsEmpty()) m_chosen = cdsTable.Field(0).AsString();
  accept();
}

std::optional<QString> TfmZurXMLTable::CurrentDescription() const {
  // Returns nullopt when the table has no description column or the dataset is not open, and an
  // empty string when it is open with no rows.
  const int column = m_table.ColumnIndex(QLatin1String(zur::kDescriptionColumn));
  if (column < 0 || !cdsTable.Active() || column >= cdsTable.FieldCount()) return std::nullopt;
  return cdsTable.IsEmpty() ? QString() : cdsTable.Field(column).AsString();
}

int TfmZurXMLTable::VisibleRows() const {
  // Returns the number of rows that fit the grid's viewport, at least 1. For example, a 300-pixel
  // viewport with 20-pixel rows pages by 15.
  const int rowHeight = qMax(1, dgDati->verticalHeader()->defaultSectionSize());
  return qMax(1, dgDati->viewport()->height() / rowHeight);
}

bool TfmZurXMLTable::HandleKey(QObject* watched, const QKeyEvent& key) {
  // Escape cancels from any of the four filtered controls.
  if (key.key() == Qt::Key_Escape) {
    reject();
    return true;
  }
  // Enter chooses a code only when the grid has the focus; in the other controls the key reaches
  // the control.
  if (watched == dgDati && (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter)) {
    Choose();
    return true;
  }
  if (!cdsTable.Active()) return false;
  const bool ctrl = key.modifiers() & Qt::ControlModifier;
  const int recNo = cdsTable.RecNo();
  const int last = cdsTable.RecordCount();
  const int column = dgDati->currentColumn();
  switch (key.key()) {
  // Left and Right move between grid columns and are always consumed, even when pressed in the
  // search box.
  case Qt::Key_Right:
    if (column < dgDati->columnCount() - 1) dgDati->setCurrentCell(dgDati->currentRow(), column + 1);
    return true;
  case Qt::Key_Left:
    if (column > 0) dgDati->setCurrentCell(dgDati->currentRow(), column - 1);
    return true;
  case Qt::Key_Up:
    // Up, Down and the page keys move the dataset cursor only when it is not already at that end.
    // At an edge nothing moves, but the key is still consumed and the grid synced.
    if (recNo > 1) cdsTable.Prior();
    break;
  case Qt::Key_Down:
    if (recNo < last) cdsTable.Next();
    break;
  case Qt::Key_PageUp:
    if (recNo > 1) cdsTable.MoveBy(-VisibleRows());
    break;
  case Qt::Key_PageDown:
    if (recNo < last) cdsTable.MoveBy(VisibleRows());
    break;
  case Qt::Key_Home:
    // Home and End without Ctrl stay with the control, such as moving the search box's text
    // cursor.
    if (!ctrl) return false;
    if (recNo > 1) cdsTable.First();
    break;
  case Qt::Key_End:
    if (!ctrl) return false;
    if (recNo < last) cdsTable.Last();
    break;
  default:
    return false; // digits, letters and the rest belong to the focused control
  }
  // Every navigation key ends by mirroring the dataset cursor into the grid.
  SyncGrid();
  return true;
}

bool TfmZurXMLTable::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && HandleKey(watched, *static_cast<QKeyEvent*>(event))) return true;
  // Entering the search box selects its text, so typing replaces the previous search.
  if (watched == edCerca && event->type() == QEvent::FocusIn) edCerca->selectAll();
  return QDialog::eventFilter(watched, event);
}

void TfmZurXMLTable::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The table loads on the first show only; later shows keep the table and cursor but still put
  // the focus on the search box.
  if (!m_loaded) FormShow();
  edCerca->setFocus();
}
