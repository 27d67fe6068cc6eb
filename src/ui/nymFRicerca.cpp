/*
 * A lookup dialog that lists every record of cdsSearch in a read-only grid and keeps the grid's
 * selected row and the dataset's current record in step. The dataset leads: keys typed in the
 * search box move its cursor, and SyncGrid moves the grid to match. Clicking a grid row moves the
 * dataset through GridRowChosen. m_filling blocks that path while the code itself sets the grid.
 * DataOpened must be called once cdsSearch is open: it sorts on the first field, fills the grid
 * and applies any initial text. Typing in the box then locates the first match on the sort field,
 * which a header click can change.
 */
#include "ui/nymFRicerca.h"

#include "platform/ZurError.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

bool IsNumeric(TFieldType type) {
  return type == TFieldType::Integer || type == TFieldType::Amount || type == TFieldType::Float;
}

} // namespace

TfmNymRicerca::TfmNymRicerca(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fmNymRicerca"));
  setWindowTitle(QStringLiteral("Finestra di ricerca"));
  resize(585, 371);

  grSearch = new QTableWidget(this);
  grSearch->setObjectName(QStringLiteral("grSearch"));
  grSearch->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grSearch->setSelectionBehavior(QAbstractItemView::SelectRows);
  grSearch->setSelectionMode(QAbstractItemView::SingleSelection);
  grSearch->horizontalHeader()->setSectionsClickable(true);
  grSearch->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  grSearch->horizontalHeader()->setStretchLastSection(true);
  // Row height is fixed from the font, so VisibleRows can compute a page from the viewport height.
  grSearch->verticalHeader()->setDefaultSectionSize(grSearch->fontMetrics().height() + 6);

  grSearch->setAccessibleName(QStringLiteral("Elementi"));
  laCerca = new QLabel(QStringLiteral("&Cerca per "), this);
  laCampo = new QLabel(this);
  QFont bold = laCampo->font();
  bold.setBold(true);
  laCampo->setFont(bold);
  edValue = new QLineEdit(this);
  edValue->setObjectName(QStringLiteral("edValue"));
  // The box's keys go through eventFilter, so the arrow and page keys browse the list while the
  // focus stays in the box.
  edValue->installEventFilter(this);
  laCerca->setBuddy(edValue);

  buOk = new QPushButton(QStringLiteral("&OK"), this);
  buOk->setDefault(true);
  buCancel = new QPushButton(QStringLiteral("&Annulla"), this);

  auto* search = new QHBoxLayout;
  search->addWidget(laCerca);
  search->addWidget(laCampo);
  search->addWidget(edValue, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(buOk);
  buttons->addWidget(buCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(grSearch, 1);
  layout->addLayout(search);
  layout->addLayout(buttons);

  connect(buOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(buCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(grSearch->horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int c) { SortByColumn(c); });
  connect(grSearch, &QTableWidget::cellDoubleClicked, this, [this] { accept(); });
  connect(grSearch, &QTableWidget::currentCellChanged, this, [this](int row) { GridRowChosen(row); });
  connect(edValue, &QLineEdit::textChanged, this, [this](const QString& t) { edValueChange(t); });

  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

void TfmNymRicerca::FillGrid() {
  // Clearing and setting the grid emit currentCellChanged, so m_filling stops GridRowChosen from
  // moving the dataset during the fill.
  m_filling = true;
  const auto& fields = cdsSearch.Fields();
  grSearch->clear();
  grSearch->setColumnCount(int(fields.size()));
  QStringList titles;
  for (const TField* f : fields)
    titles << f->FieldName();
  grSearch->setHorizontalHeaderLabels(titles);
  // Grid row n holds the record with RecNo n+1, which holds while the fill walks from First() in
  // index order. SyncGrid and GridRowChosen both rely on it.
  grSearch->setRowCount(cdsSearch.RecordCount());
  const TBookmark keep = cdsSearch.GetBookmark();
  int row = 0;
  for (cdsSearch.First(); !cdsSearch.Eof(); cdsSearch.Next(), ++row) {
    for (int c = 0; c < int(fields.size()); ++c) {
      auto* item = new QTableWidgetItem(fields[size_t(c)]->AsString());
      if (IsNumeric(fields[size_t(c)]->DataType())) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      grSearch->setItem(row, c, item);
    }
  }
  grSearch->resizeColumnsToContents();
  // Walking the records moves the cursor to Eof, so the record current before the fill is
  // restored, or the first record when its bookmark no longer holds.
  if (cdsSearch.BookmarkValid(keep))
    cdsSearch.GotoBookmark(keep);
  else
    cdsSearch.First();
  m_filling = false;
  SyncGrid();
}

void TfmNymRicerca::SyncGrid() {
  if (!cdsSearch.Active() || cdsSearch.IsEmpty()) return;
  m_filling = true;
  // The current column is kept while the row changes. When no cell is current, column 0 is used.
  const int column = qMax(0, grSearch->currentColumn());
  grSearch->setCurrentCell(cdsSearch.RecNo() - 1, column);
  m_filling = false;
}

void TfmNymRicerca::GridRowChosen(int row) {
  if (m_filling || row < 0 || !cdsSearch.Active()) return;
  // RecNo is 1-based and grid rows are 0-based.
  cdsSearch.SetRecNo(row + 1);
}

void TfmNymRicerca::DataOpened() {
  // Signals are blocked so that clearing the box does not run a search before the new data is set
  // up.
  edValue->blockSignals(true);
  edValue->clear();
  edValue->blockSignals(false);
  m_sortField.clear();
  laCampo->clear();
  // With no fields the sort field stays empty, which turns off searching in edValueChange.
  if (!cdsSearch.Active() || cdsSearch.FieldCount() == 0) return;
  m_sortField = cdsSearch.Field(0).FieldName();
  cdsSearch.SetIndexFieldNames(m_sortField);
  laCampo->setText(m_sortField);
  cdsSearch.First();
  FillGrid();
  // The initial text is applied only after the grid is filled, so its search lands on a row that
  // is already shown.
  if (m_initialText) edValue->setText(m_initialText());
}

void TfmNymRicerca::SortByColumn(int column) {
  if (!cdsSearch.Active() || column < 0 || column >= cdsSearch.FieldCount()) return;
  const TField& f = cdsSearch.Field(column);
  // A calculated field cannot be set as an index, so its header does nothing.
  if (f.Calculated()) return;
  m_sortField = f.FieldName();
  cdsSearch.SetIndexFieldNames(m_sortField);
  laCampo->setText(m_sortField);
  FillGrid();
  grSearch->setCurrentCell(grSearch->currentRow(), column);
  // The old text belonged to the previous sort field. Clearing it runs no search, because
  // edValueChange ignores empty text.
  edValue->clear();
}

void TfmNymRicerca::edValueChange(const QString& text) {
  if (text.isEmpty() || m_sortField.isEmpty() || !cdsSearch.Active()) return;
  const TField& f = cdsSearch.FieldByName(m_sortField);
  bool found = false;
  try {
    if (IsNumeric(f.DataType())) {
      bool ok = false;
      QString number = text;
      // Typed numbers use the decimal comma: "12,5" looks for 12.5. On an Integer field it looks
      // for 12, since the cast drops the fraction. Text that is not a number searches nothing.
      number.replace(QLatin1Char(','), QLatin1Char('.'));
      const double value = number.toDouble(&ok);
      if (ok)
        found = f.DataType() == TFieldType::Integer ? cdsSearch.Locate(m_sortField, QVariant(qint64(value)))
                                                    : cdsSearch.Locate(m_sortField, QVariant(value));
    } else {
      found = cdsSearch.Locate(m_sortField, text, TLocateOptions{true, true});
    }
  } catch (const EZurError&) {
    found = false; // a value the field cannot hold matches nothing
  }
  // When nothing matches, the grid and the current record stay where they were.
  if (found) SyncGrid();
}

int TfmNymRicerca::VisibleRows() const {
  const int rowHeight = qMax(1, grSearch->verticalHeader()->defaultSectionSize());
  // Both maximums keep a page at least one row long and avoid dividing by zero before the grid is
  // laid out.
  return qMax(1, grSearch->viewport()->height() / rowHeight);
}

bool TfmNymRicerca::eventFilter(QObject* watched, QEvent* event) {
  if (watched != edValue || event->type() != QEvent::KeyPress || !cdsSearch.Active())
    return QDialog::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  const bool ctrl = key->modifiers() & Qt::ControlModifier;
  const int columns = grSearch->columnCount();
  switch (key->key()) {
  case Qt::Key_Right:
    // Left and Right change only the grid's column and are consumed, so the text cursor in the box
    // does not move.
    if (grSearch->currentColumn() < columns - 1)
      grSearch->setCurrentCell(grSearch->currentRow(), grSearch->currentColumn() + 1);
    return true;
  case Qt::Key_Left:
    if (columns > 0 && grSearch->currentColumn() > 0)
      grSearch->setCurrentCell(grSearch->currentRow(), grSearch->currentColumn() - 1);
    return true;
  case Qt::Key_Up:
    if (!cdsSearch.Bof()) cdsSearch.Prior();
    break;
  case Qt::Key_Down:
    if (!cdsSearch.Eof()) cdsSearch.Next();
    break;
  case Qt::Key_PageUp:
    if (!cdsSearch.Bof()) cdsSearch.MoveBy(-VisibleRows());
    break;
  case Qt::Key_PageDown:
    if (!cdsSearch.Eof()) cdsSearch.MoveBy(VisibleRows());
    break;
  case Qt::Key_Home:
    // Without Ctrl, Home and End stay with the line edit to move its text cursor. Only Ctrl+Home
    // and Ctrl+End jump to the first or last record.
    if (!ctrl) return QDialog::eventFilter(watched, event);
    if (!cdsSearch.Bof()) cdsSearch.First();
    break;
  case Qt::Key_End:
    if (!ctrl) return QDialog::eventFilter(watched, event);
    if (!cdsSearch.Eof()) cdsSearch.Last();
    break;
  default:
    return QDialog::eventFilter(watched, event);
  }
  // Every key that moved the dataset ends here, so the grid follows the new record.
  SyncGrid();
  return true;
}

void TfmNymRicerca::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (edValue->isEnabled()) edValue->setFocus();
  // The initial text is cleared once the dialog is shown, so a later DataOpened no longer applies
  // it.
  m_initialText = nullptr;
}
