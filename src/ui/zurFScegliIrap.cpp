/*
 * Shows a modal list of the declarations in a cover-page dataset and returns the id of the one the
 * user picks, or -1 for the second button. The constructor copies each record's fiscal code, name
 * and IIRAPID into a read-only, single-row-selection grid and hides the id column. It then puts
 * the dataset back on its first record. Scegli, or a double click on a row, reads the id from the
 * current row's hidden cell into m_result before accepting. The mode changes only the prompt and
 * the second button's caption.
 */
#include "ui/zurFScegliIrap.h"

#include "dataset/ClientDataSet.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Index of the hidden column that holds each row's IIRAPID. buOkClick reads the chosen id from
// this column.
constexpr int kIdColumn = 2;

// Returns the text of the named field of the current record. When the dataset has no such field it
// returns an empty string, so the cell stays empty and nothing fails.
QString FieldText(const TClientDataSet& ds, const char* name) {
  const TField* f = ds.FindField(QLatin1String(name));
  return f ? f->AsString() : QString();
}

} // namespace

TfmZurScegliIrap::TfmZurScegliIrap(TClientDataSet& frontespizio, TZurChoiceMode mode, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("fmZurScegliIrap"));
  setWindowTitle(QStringLiteral("Scelta modello di lavoro"));
  resize(560, 295);

  Label1 = new QLabel(this);
  QFont bold = Label1->font();
  bold.setBold(true);
  bold.setPixelSize(13);
  Label1->setFont(bold);
  Label1->setStyleSheet(QStringLiteral("color: red;"));
  Label1->setText(
      mode == TZurChoiceMode::Delete
          ? QStringLiteral("Scegliere il codice fiscale relativo\nalla dichiarazione da eliminare")
          : QStringLiteral("Sono presenti più modelli IRAP, scegliere il codice\nfiscale di lavoro "
                           "oppure l'opzione \"Nuovo\" per \ninserire un nuovo modello :"));

  // The name beside the code, so the clerk sees which school or body each
  // code stands for; the id column stays hidden.
  dbgDati = new QTableWidget(0, 3, this);
  dbgDati->setObjectName(QStringLiteral("dbgDati"));
  dbgDati->setHorizontalHeaderLabels(
      {QStringLiteral("Codice fiscale"), QStringLiteral("Denominazione"), QStringLiteral("IIRAPID")});
  dbgDati->setAccessibleName(QStringLiteral("Dichiarazioni"));
  QFont titleFont = dbgDati->horizontalHeader()->font();
  titleFont.setBold(true);
  dbgDati->horizontalHeader()->setFont(titleFont);
  dbgDati->horizontalHeader()->setStretchLastSection(true);
  dbgDati->setColumnHidden(kIdColumn, true);
  dbgDati->setColumnWidth(0, 150);
  dbgDati->verticalHeader()->hide();
  dbgDati->setEditTriggers(QAbstractItemView::NoEditTriggers);
  dbgDati->setSelectionBehavior(QAbstractItemView::SelectRows);
  dbgDati->setSelectionMode(QAbstractItemView::SingleSelection);
  dbgDati->setTabKeyNavigation(false);

  // The grid gets one row per record, in the dataset's order. Afterwards the cursor goes back to
  // the first record, so the caller's dataset ends on its first record, not where it was before.
  frontespizio.First();
  while (!frontespizio.Eof()) {
    const int row = dbgDati->rowCount();
    dbgDati->insertRow(row);
    dbgDati->setItem(row, 0, new QTableWidgetItem(FieldText(frontespizio, "SIRAPCODFIS")));
    dbgDati->setItem(row, 1, new QTableWidgetItem(FieldText(frontespizio, "SIRAPDENOM")));
    dbgDati->setItem(row, kIdColumn, new QTableWidgetItem(FieldText(frontespizio, "IIRAPID")));
    frontespizio.Next();
  }
  frontespizio.First();
  // The first row starts selected, so Scegli works without a click. With no records no row is
  // current, and Scegli shows the error message.
  if (dbgDati->rowCount() > 0) dbgDati->setCurrentCell(0, 0);

  buOk = new QPushButton(QStringLiteral("&Scegli"), this);
  buNew = new QPushButton(
      mode == TZurChoiceMode::Delete ? QStringLiteral("&Annulla") : QStringLiteral("&Nuovo"), this);
  for (QPushButton* b : {buOk, buNew}) {
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);
  }
  // Enter triggers the second button, Nuovo or Annulla. Scegli has auto-default turned off, so it
  // never takes that role, even when it has the focus.
  buNew->setDefault(true);
  buNew->setAutoDefault(true);
  buOk->setAutoDefault(false);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(buOk);
  buttons->addWidget(buNew);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addWidget(dbgDati, 1);
  layout->addLayout(buttons);

  connect(buOk, &QPushButton::clicked, this, [this] { buOkClick(); });
  connect(buNew, &QPushButton::clicked, this, [this] { buNewClick(); });
  connect(dbgDati, &QTableWidget::cellDoubleClicked, this, [this] { buOkClick(); });
  dbgDati->setFocus();
}

void TfmZurScegliIrap::buOkClick() {
  const int row = dbgDati->currentRow();
  if (row < 0 || !dbgDati->item(row, kIdColumn)) {
    VxShowMessage(QStringLiteral("E' necessario selezionare un codice fiscale per procedere!"),
                  TMsgDlgType::Error);
    return;
  }
  // The hidden cell's text becomes the result. QString::toInt gives 0 for text that is not a
  // number.
  m_result = dbgDati->item(row, kIdColumn)->text().toInt();
  accept();
}

void TfmZurScegliIrap::buNewClick() {
  // -1 marks the second button. The dialog is accepted in both modes, so a caller tells the
  // choices apart by m_result, not by the result of exec.
  m_result = -1;
  accept();
}
