/*
 * Builds the IRVar page as a navigator toolbar over four stacked blocks, each with its own
 * controls for the fields of the page's first section, so up to four consecutive records show at
 * once. Repaint slides the record window (m_top) to keep the current record in view, binds that
 * record's block to dsMain and fills the other blocks with text read by record number. Toolbar
 * actions and clicks on other blocks go through Run, which applies the step to the dataset and
 * repaints; dataset notifications also repaint, with m_painting stopping re-entry.
 */
#include "platform/Platform.h"
#include "platform/ZurError.h"
#include "platform/ZurPaths.h"
#include "platform/zurUGlobal.h"
#include "ui/zurFFrames.h"

#include <QAction>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>

using namespace zurform;

namespace {

constexpr int kBlocks = 4;

// The caption above a field, prefixed by the column number when it is positive, in a font 85% of
// the default size and wrapped.
QLabel* SmallCaption(const TFormField& f, QWidget* parent) {
  auto* l =
      new QLabel(f.column > 0 ? QStringLiteral("%1 %2").arg(f.column).arg(f.caption) : f.caption, parent);
  QFont font = l->font();
  font.setPointSizeF(font.pointSizeF() * 0.85);
  l->setFont(font);
  l->setWordWrap(true);
  return l;
}

} // namespace

TfrZurQuadroIRVar::TfrZurQuadroIRVar(TFormPage page, QWidget* parent)
    : QWidget(parent), m_page(std::move(page)) {
  setObjectName(m_page.instance);
  auto* v = new QVBoxLayout(this);

  tbNavigator = new QToolBar(this);
  tbNavigator->setObjectName(QStringLiteral("tbNavigator"));
  tbNavigator->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // Each toolbar action runs its dataset step through Run, so it does nothing without an active
  // dataset and its errors become message boxes.
  auto add = [this](const QString& caption, const QString& hint,
                    std::function<void(TClientDataSet&)> action) {
    QAction* a = tbNavigator->addAction(caption);
    a->setToolTip(hint);
    a->setStatusTip(hint);
    connect(a, &QAction::triggered, this, [this, action] { Run(action); });
    // A screen reader reads the button by what it does.
    if (QWidget* button = tbNavigator->widgetForAction(a)) button->setAccessibleName(hint.trimmed());
    return a;
  };
  acPrimo =
      add(QStringLiteral("&Primo"), QStringLiteral("Primo elemento"), [](TClientDataSet& d) { d.First(); });
  acPrecedente = add(QStringLiteral("Pre&cedente"), QStringLiteral("Elemento precedente"),
                     [](TClientDataSet& d) { d.Prior(); });
  acSuccessivo = add(QStringLiteral("&Successivo"), QStringLiteral("Elemento successivo"),
                     [](TClientDataSet& d) { d.Next(); });
  acUltimo =
      add(QStringLiteral("&Ultimo"), QStringLiteral("Ultimo elemento"), [](TClientDataSet& d) { d.Last(); });
  tbNavigator->addSeparator();
  // A new row always goes at the end, never before the current one.
  acInserisci = add(QStringLiteral("&Inserisci"), QStringLiteral("Nuovo elemento"),
                    [](TClientDataSet& d) { d.Append(); });
  acCancella = add(QStringLiteral("C&ancella"), QStringLiteral("Cancella elemento"),
                   [](TClientDataSet& d) { d.Delete(); });
  acModifica = add(QStringLiteral("&Modifica"), QStringLiteral("Modifica elemento"),
                   [](TClientDataSet& d) { d.Edit(); });
  tbNavigator->addSeparator();
  acConferma = add(QStringLiteral("C&onferma"), QStringLiteral("Conferma modifiche"),
                   [](TClientDataSet& d) { d.Post(); });
  acAnnulla = add(QStringLiteral("A&nnulla"), QStringLiteral("Annulla modifiche "),
                  [](TClientDataSet& d) { d.Cancel(); });
  tbNavigator->addSeparator();
  tbNavigator->addWidget(new QLabel(QStringLiteral(" Modulo "), tbNavigator));
  edModulo = new QLineEdit(tbNavigator);
  edModulo->setObjectName(QStringLiteral("edModulo"));
  edModulo->setAccessibleName(QStringLiteral("Modulo"));
  edModulo->setAccessibleDescription(QStringLiteral("Riga corrente e numero delle righe; sola lettura"));
  edModulo->setReadOnly(true);
  edModulo->setFocusPolicy(Qt::NoFocus);
  edModulo->setFixedWidth(90);
  tbNavigator->addWidget(edModulo);
  v->addWidget(tbNavigator);

  // Only the first section of the page is laid out; with no sections the blocks stay empty and no
  // heading is shown.
  const TFormSection* section = m_page.sections.empty() ? nullptr : &m_page.sections.front();
  if (section) {
    auto* head = new QLabel(
        QStringLiteral("<b>%1</b> %2").arg(section->code.toHtmlEscaped(), section->title.toHtmlEscaped()),
        this);
    v->addWidget(head);
  }
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  auto* content = new QWidget;
  auto* blocks = new QVBoxLayout(content);
  blocks->setSpacing(4);
  // previous outlives the block loop, so the tab order runs through block 1's fields and then on
  // into block 2 and so on.
  QWidget* previous = nullptr;
  for (int b = 0; b < kBlocks; ++b) {
    TBlock block;
    block.panel = new QFrame(content);
    static_cast<QFrame*>(block.panel)->setFrameShape(QFrame::StyledPanel);
    block.panel->setObjectName(QStringLiteral("paBlocco%1").arg(b + 1));
    block.panel->installEventFilter(this);
    auto* grid = new QHBoxLayout(block.panel);
    QVBoxLayout* column = nullptr;
    auto* lines = new QVBoxLayout;
    QHBoxLayout* line = nullptr;
    int used = 0;
    for (const TFormRow& row : section ? section->rows : std::vector<TFormRow>{}) {
      for (const TFormField& f : row.fields) {
        QWidget* control = CreateFieldControl(f, block.panel);
        control->installEventFilter(this);
        block.controls[f.name] = control;
        const QString where = QStringLiteral("riquadro %1").arg(b + 1);
        // A label field becomes the narrow row label at the left of the block, outside the cells
        // and not chained into the tab order.
        if (f.kind == TControlKind::Label) {
          DescribeFieldControl(control, m_page, row, f, nullptr, where);
          control->setAccessibleName(PageLabel(m_page) + QStringLiteral(", ") + where +
                                     QStringLiteral(", rigo"));
          control->setFixedWidth(56);
          grid->addWidget(control, 0, Qt::AlignTop);
          continue;
        }
        if (previous) setTabOrder(previous, control);
        previous = control;
        auto* cell = new QWidget(block.panel);
        cell->setObjectName(QStringLiteral("cell") + f.name);
        column = new QVBoxLayout(cell);
        column->setContentsMargins(0, 0, 6, 0);
        column->setSpacing(1);
        auto* caption = SmallCaption(f, cell);
        DescribeFieldControl(control, m_page, row, f, caption, where);
        // Captions are at least 118 pixels wide and two lines high, bottom-aligned, so controls
        // line up under captions of one or two lines.
        caption->setFixedWidth(std::max(control->width(), 118));
        caption->setFixedHeight(caption->fontMetrics().lineSpacing() * 2 + 2);
        caption->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
        column->addWidget(caption);
        column->addWidget(control);
        control->setParent(cell);
        if (f.hidden) cell->setVisible(false);
        const int w = std::max(control->width(), 118) + 10;
        // A new line starts when the cell would push the line past 1000 pixels; each cell takes at
        // least 128 (118 plus 10), so seven minimum-width cells fit (896) and an eighth (1024)
        // wraps.
        if (!line || used + w > 1000) {
          line = new QHBoxLayout;
          lines->addLayout(line);
          used = 0;
        }
        line->addWidget(cell, 0, Qt::AlignTop);
        used += w;
      }
    }
    if (line) line->addStretch();
    grid->addLayout(lines, 1);
    blocks->addWidget(block.panel);
    m_blocks.push_back(std::move(block));
  }
  blocks->addStretch();
  scroll->setWidget(content);
  v->addWidget(scroll, 1);

  // dsMain's notifications repaint the frame; the final Repaint sets the buttons and counter for
  // the state at construction.
  dsMain.OnDataChange = [this] { DataChanged(); };
  dsMain.OnStateChange = [this] { StateChanged(); };
  Repaint();
}

TfrZurQuadroIRVar::~TfrZurQuadroIRVar() {
  // The callbacks are cleared so a notification during teardown cannot reach the frame being
  // destroyed.
  dsMain.OnDataChange = nullptr;
  dsMain.OnStateChange = nullptr;
}

void TfrZurQuadroIRVar::GoFirstRow() {
  Run([](TClientDataSet& d) { d.First(); });
}

// Answers from the current record's block, or from the first block when there is no current
// record; the name is looked up in upper case, and an unknown name gives nullptr.
QWidget* TfrZurQuadroIRVar::Control(const QString& fieldName) const {
  const int live = m_live >= 0 ? m_live : 0;
  const auto& controls = m_blocks[size_t(live)].controls;
  const auto it = controls.find(fieldName.toUpper());
  return it == controls.end() ? nullptr : it->second;
}

void TfrZurQuadroIRVar::Run(const std::function<void(TClientDataSet&)>& action) {
  TClientDataSet* ds = dsMain.DataSet();
  // Does nothing without an active dataset; after the action, failed or not, the frame repaints so
  // blocks and buttons follow the dataset.
  if (!ds || !ds->Active()) return;
  try {
    action(*ds);
  } catch (const EZurError& e) {
    VxShowMessage(e.message(), TMsgDlgType::Error);
  }
  Repaint();
}

void TfrZurQuadroIRVar::DataChanged() {
  // m_painting keeps a notification raised by Repaint's own rebinding from starting another pass.
  if (!m_painting) Repaint();
}

void TfrZurQuadroIRVar::StateChanged() {
  if (!m_painting) Repaint();
}

// Puts the current record's block in the window, binds its controls and
// fills the other blocks with their records' values, read without moving the
// cursor (the frame repaints inside the dataset's own notifications, where a
// moved cursor would upset whoever is walking the records).
void TfrZurQuadroIRVar::Repaint() {
  if (m_painting) return;
  m_painting = true;
  TClientDataSet* ds = dsMain.DataSet();
  const bool active = ds && ds->Active();
  const TDataSetState state = active ? ds->State() : TDataSetState::Inactive;
  const int count = active ? ds->RecordCount() : 0;
  const bool inserting = state == TDataSetState::Insert;
  const int current = active ? ds->RecNo() : 0;
  // m_top is the record number shown in the first block and slides just far enough to keep the
  // current record among the four: with m_top 1 and current 6, m_top becomes 3 and the blocks show
  // records 3 to 6.
  if (current > 0) {
    if (current < m_top) m_top = current;
    if (current >= m_top + kBlocks) m_top = current - kBlocks + 1;
  }
  // While inserting, one more row counts so the new row can take a block; m_top is then pulled
  // back within the last four rows: with 2 records, current 2 and m_top 3, the step above gives 2
  // and max(1, 2-4+1) gives 1.
  const int rows = inserting ? count + 1 : count;
  if (m_top > std::max(1, rows - kBlocks + 1)) m_top = std::max(1, rows - kBlocks + 1);

  // m_live is the block index of the current record, -1 without one; record 6 with m_top 3 is
  // block 3.
  m_live = current > 0 ? current - m_top : -1;
  const bool developer = QFileInfo::exists(zur::DataFile(QLatin1String(zur::kDevMarker)));
  for (int b = 0; b < kBlocks; ++b) {
    TBlock& block = m_blocks[size_t(b)];
    const bool live = b == m_live;
    // A block is enabled only when it holds the current record or an existing one; blocks past the
    // last record stay disabled and blank.
    const bool filled = live || m_top + b <= count;
    for (const auto& [name, w] : block.controls) {
      auto* dc = AsDataControl(w);
      if (!dc) continue;
      if (live) {
        if (dc->DataSource() != &dsMain) dc->SetDataSource(&dsMain);
      } else {
        if (dc->DataSource()) dc->SetDataSource(nullptr);
        const int recNo = m_top + b;
        TField* f = active && recNo <= count ? ds->FindField(name) : nullptr;
        dc->ShowDetached(f ? ds->TextAt(recNo, *f) : QString());
      }
      // The IIRAPID field and its cell are shown only when the developer marker file exists among
      // the data files.
      if (name == QLatin1String("IIRAPID") && w->parentWidget()) {
        w->setVisible(developer);
        w->parentWidget()->setVisible(developer);
      }
    }
    block.panel->setEnabled(filled);
    block.panel->setProperty("zurLive", live);
    // The current block gets a 2-pixel border whose selector names only that panel's object name.
    block.panel->setStyleSheet(
        live ? QStringLiteral("QFrame#%1 { border: 2px solid #3a6ea5; }").arg(block.panel->objectName())
             : QString());
  }

  const bool browsing = state == TDataSetState::Browse;
  const bool editing = state == TDataSetState::Edit || inserting;
  // Navigation and Modifica work only while browsing; Inserisci needs just an active dataset,
  // Cancella at least one record and no insert in progress, Conferma and Annulla an open edit or
  // insert.
  acPrimo->setEnabled(browsing && current > 1);
  acPrecedente->setEnabled(browsing && current > 1);
  acSuccessivo->setEnabled(browsing && current < count);
  acUltimo->setEnabled(browsing && current < count);
  acInserisci->setEnabled(active);
  acCancella->setEnabled(active && count > 0 && !inserting);
  acModifica->setEnabled(browsing && count > 0);
  acConferma->setEnabled(editing);
  acAnnulla->setEnabled(editing);
  // The counter reads, for example, "3 di 6", "0 di 0" for an empty dataset, "Ins." while
  // inserting, and nothing without an active dataset.
  edModulo->setText(!active     ? QString()
                    : inserting ? QStringLiteral("Ins.")
                                : QStringLiteral("%1 di %2").arg(count > 0 ? current : 0).arg(count));
  m_painting = false;
}

void TfrZurQuadroIRVar::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  Repaint();
}

// A click on another record's block moves to that record.
bool TfrZurQuadroIRVar::eventFilter(QObject* watched, QEvent* event) {
  // A mouse press on, or focus entering, any part of a block other than the current one moves the
  // dataset to that block's record; the event is then passed on, not consumed.
  if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::FocusIn) {
    for (int b = 0; b < int(m_blocks.size()); ++b) {
      QWidget* panel = m_blocks[size_t(b)].panel;
      auto* w = qobject_cast<QWidget*>(watched);
      if (b == m_live || !w || !(w == panel || panel->isAncestorOf(w))) continue;
      TClientDataSet* ds = dsMain.DataSet();
      // A block past the last record leads nowhere: the loop stops without moving.
      if (!ds || !ds->Active() || m_top + b > ds->RecordCount()) break;
      const int target = m_top + b;
      // Run moves through SetRecNo and repaints, which binds the clicked block to dsMain.
      Run([target](TClientDataSet& d) { d.SetRecNo(target); });
      break;
    }
  }
  return QWidget::eventFilter(watched, event);
}
