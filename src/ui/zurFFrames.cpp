/*
 * Builds the widgets of one declaration page from its form description. CreateFieldControl picks,
 * sizes and configures a data-aware control for each field, and DescribeFieldControl gives it a
 * spoken name and description. TfrZurFrame::Build lays sections, rows and cells into a scrolling
 * page, binds each control to dsMain and chains the Tab order in form order across the whole page.
 * Fields that carry terms are computed boxes: Build gathers them into m_computed and routes
 * dsMain.OnFieldChange to Recompute, which rewrites the dependent boxes while a record is edited.
 * TfrZurFrontespizio adds two sex radio buttons that write LIRAPSESSO without being bound to it,
 * and keeps SIRAPREGIONE in step with the region code.
 */
#include "ui/zurFFrames.h"

#include "platform/Platform.h"
#include "platform/ZurError.h"
#include "platform/zurUGlobal.h"
#include "tables/zurCodeTables.h"
#include "ui/zurDecorate.h"

#include <QAction>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace zurform;

namespace {

// The widest a row's fields may run before they wrap to a second line, so a
// page reads at 1280 pixels without scrolling sideways.
constexpr int kRowWidth = 980;
// The section title panel is 150 pixels wide and the row code label 46. kCodeWidth + 6 is also the
// indent of a row's cells, so they start under the caption rather than under the code.
constexpr int kTitleWidth = 150;
constexpr int kCodeWidth = 46;
constexpr int kCaptionWidth = 520;
// No box wider than this: a long text scrolls inside it.
constexpr int kWidestBox = 420;

// Each width comes from the font's digit width (or 'W' for codes) times the field's declared
// width, with a floor of 2 or 3 characters. The added pixels leave room for the frame and, on
// combos and lookups, the arrow or button. For example, a combo of width 5 with a 7-pixel '0' is
// 7*5+44 = 79; the caller then caps every result at kWidestBox.
int BoxWidth(const TFormField& f, const QFontMetrics& fm) {
  switch (f.kind) {
  case TControlKind::Check:
    return 22;
  case TControlKind::Sex:
    return 90;
  case TControlKind::Date:
    return fm.horizontalAdvance(QStringLiteral("00/00/00000")) + 40;
  case TControlKind::Combo:
    return fm.horizontalAdvance(QLatin1Char('0')) * std::max(f.width, 2) + 44;
  case TControlKind::Lookup:
    return fm.horizontalAdvance(QLatin1Char('W')) * std::max(f.width, 3) + 40;
  default:
    return fm.horizontalAdvance(QLatin1Char('0')) * std::max(f.width, 2) + 16;
  }
}

QLabel* Bold(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  QFont font = l->font();
  font.setBold(true);
  l->setFont(font);
  return l;
}

// Captions of multi-field cells are set at 85% of the normal point size and wrap rather than widen
// the cell.
QLabel* Small(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  QFont font = l->font();
  font.setPointSizeF(font.pointSizeF() * 0.85);
  l->setFont(font);
  l->setWordWrap(true);
  return l;
}

// The cell of one field of a row with several: its column number and
// caption above the control.
QWidget* Cell(const TFormField& f, QWidget* control, QWidget* parent, QLabel** captionLabel) {
  // The created label is returned through captionLabel so that DescribeFieldControl can make it
  // the control's buddy.
  auto* cell = new QWidget(parent);
  auto* v = new QVBoxLayout(cell);
  v->setContentsMargins(0, 0, 8, 0);
  v->setSpacing(1);
  // For column 3 and caption "Importo" this gives "3 Importo". With column 2 and an empty caption,
  // trimmed() leaves just "2" with no trailing space.
  const QString caption =
      f.column > 0 ? QStringLiteral("%1 %2").arg(f.column).arg(f.caption).trimmed() : f.caption;
  auto* label = Small(caption, cell);
  *captionLabel = label;
  const int width = std::max(control->minimumWidth(), 60);
  // The label is at least as wide as the control, and never narrower than 60 pixels. It may grow
  // to its natural width, but only up to 180. For a control fixed at 86 pixels and a caption whose
  // hint is 200, the result is max(86, min(200, 180)) = 180.
  label->setFixedWidth(std::max(width, std::min(label->sizeHint().width(), 180)));
  v->addWidget(label);
  v->addWidget(control, 0, Qt::AlignLeft);
  v->addStretch();
  control->setParent(cell);
  if (f.hidden) cell->setVisible(false);
  cell->setObjectName(QStringLiteral("cell") + f.name);
  return cell;
}

// Fields of a row laid out left to right, wrapping before kRowWidth.
void FlowFields(QVBoxLayout* into, const std::vector<std::pair<const TFormField*, QWidget*>>& cells,
                QWidget* parent, int indent) {
  // A greedy wrap that fills each line up to kRowWidth - indent before starting the next. With
  // indent 52 the budget is 928: three 300-pixel cells reach 608+300 = 908 and still fit, and a
  // fourth starts a new line. The used > 0 test lets a cell wider than the budget sit alone on a
  // line instead of opening an empty one.
  QHBoxLayout* line = nullptr;
  int used = 0;
  for (const auto& [f, cell] : cells) {
    const int w = cell->sizeHint().width();
    if (!line || (used + w > kRowWidth - indent && used > 0)) {
      line = new QHBoxLayout;
      line->setSpacing(4);
      line->addSpacing(indent);
      into->addLayout(line);
      used = 0;
    }
    line->addWidget(cell, 0, Qt::AlignTop);
    // The 4 added to each cell's width matches the line's spacing.
    used += w + 4;
  }
  if (line) line->addStretch();
  (void)parent;
}

// A computed box is never typed into: it reads as the program's figure, on
// a tinted ground in italics, and its hint says how it is computed.
void MarkComputed(TZurDBEdit& edit, const TFormField& f) {
  // Read-only alone would still let Tab stop on the box. The ClickFocus policy set below takes it
  // out of the Tab chain but still lets a click focus it.
  edit.setReadOnly(true);
  edit.setProperty("zurComputed", true);
  edit.setStyleSheet(
      QStringLiteral("QLineEdit { background-color: #e3eaf4; color: #1d3557; font-style: italic; "
                     "border: 1px solid #8da2c0; }"));
  TZurBox box;
  box.terms = f.terms;
  QString formula = RelationText(box);
  // A leading "a " from RelationText is dropped, so the tooltip reads as the formula itself.
  formula = formula.startsWith(QLatin1String("a ")) ? formula.mid(2) : formula;
  edit.setToolTip(QStringLiteral("Calcolato dal programma: ") + formula);
  edit.setAccessibleDescription(edit.toolTip());
  edit.setFocusPolicy(Qt::ClickFocus);
}

} // namespace

QWidget* CreateFieldControl(const TFormField& f, QWidget* parent) {
  QWidget* w = nullptr;
  TZurDataControl* control = nullptr;
  switch (f.kind) {
  case TControlKind::Date: {
    auto* c = new TZurDBDateEdit(f.name, parent);
    w = c;
    control = c;
    break;
  }
  case TControlKind::Check: {
    auto* c = new TZurDBCheckBox(f.name, QString(), parent);
    w = c;
    control = c;
    break;
  }
  case TControlKind::Combo: {
    auto* c = new TZurDBComboBox(f.name, f.values, parent);
    w = c;
    control = c;
    break;
  }
  case TControlKind::Lookup: {
    auto* c = new TZurDBLookupEdit(f.name, parent);
    w = c;
    control = c;
    break;
  }
  case TControlKind::Label: {
    auto* c = new TZurDBText(f.name, parent);
    QFont font = c->font();
    font.setBold(true);
    c->setFont(font);
    w = c;
    control = c;
    break;
  }
  case TControlKind::Edit:
  case TControlKind::Sex: {
    auto* c = new TZurDBEdit(f.name, parent);
    // Amount, integer and decimal boxes are right-aligned.
    if (f.format == TPrintFormat::Amount || f.format == TPrintFormat::Integer ||
        f.format == TPrintFormat::Decimal)
      c->setAlignment(Qt::AlignRight);
    // What the box takes: a year, a month, whole euros where the file and the
    // print carry them.
    if (f.format == TPrintFormat::Year)
      c->Typing = TZurDBEdit::TTyping::Year;
    else if (f.name.contains(QLatin1String("MESE"), Qt::CaseInsensitive) && f.format == TPrintFormat::Integer)
      c->Typing = TZurDBEdit::TTyping::Month;
    // Only amount boxes take whole units.
    c->WholeUnits = f.format == TPrintFormat::Amount;
    if (f.readOnly) c->setReadOnly(true);
    if (!f.terms.empty()) MarkComputed(*c, f);
    w = c;
    control = c;
    break;
  }
  }
  // The settings from here on are shared by every kind of control. A field's tag selects its code
  // table in StandardLookup and ValidateExit.
  control->Tag = f.tag;
  w->setObjectName(f.name);
  w->setFixedWidth(std::min(BoxWidth(f, w->fontMetrics()), kWidestBox));
  if (!f.hint.isEmpty()) w->setToolTip(f.hint);
  if (f.disabled) w->setEnabled(false);
  // Only a QLineEdit can be read-only and still be focused and read. Any other read-only control
  // is disabled instead. Labels are exempt, because they are never typed into anyway.
  if (f.readOnly && !qobject_cast<QLineEdit*>(w) && f.kind != TControlKind::Label) w->setEnabled(false);
  // Tab skips only what cannot be typed in: every editable box is reachable
  // by keyboard.
  if ((f.skipTab && (f.readOnly || f.disabled)) || f.kind == TControlKind::Label)
    w->setFocusPolicy(Qt::ClickFocus);
  // A label ends with NoFocus: this overrides the ClickFocus set just above, so a label takes no
  // focus at all.
  if (f.kind == TControlKind::Label) w->setFocusPolicy(Qt::NoFocus);
  if (f.hidden) w->setVisible(false);
  return w;
}

QString PageLabel(const TFormPage& page) {
  // A page not named "Quadro..." keeps its own name. The same happens when the title's head has
  // fewer than two words, as with a bare "QUADRO".
  if (!page.name.startsWith(QLatin1String("Quadro"))) return page.name;
  // "QUADRO IK - Amministrazioni ed enti pubblici" gives "Quadro IK".
  const QString head = page.title.section(QStringLiteral(" - "), 0, 0).simplified();
  const QStringList words = head.split(QLatin1Char(' '));
  if (words.size() < 2) return page.name;
  return QStringLiteral("Quadro ") + words.mid(1).join(QLatin1Char(' '));
}

void DescribeFieldControl(QWidget* control, const TFormPage& page, const TFormRow& row, const TFormField& f,
                          QLabel* caption, const QString& where) {
  QStringList name{PageLabel(page)};
  // simplified() turns an empty code and caption into an empty string, so that part is left out of
  // the name.
  const QString rowText = (row.code + QLatin1Char(' ') + row.caption).simplified();
  if (!rowText.isEmpty()) name << rowText;
  if (!where.isEmpty()) name << where;
  const QString column = f.column > 0 ? QStringLiteral("colonna %1 %2").arg(f.column).arg(f.caption).trimmed()
                                      : f.caption.simplified();
  if (!column.isEmpty()) name << column;
  // The name's parts are joined with ", ", while the description below is joined with ". ".
  control->setAccessibleName(name.join(QStringLiteral(", ")));
  // The table button inside a code box.
  for (QToolButton* button : control->findChildren<QToolButton*>())
    button->setAccessibleName(control->accessibleName() + QStringLiteral(", apri la tabella"));
  QStringList about;
  // What the box holds, then its hint.
  if (f.kind == TControlKind::Date)
    about << QStringLiteral("Data (giorno, mese, anno)");
  else if (f.kind == TControlKind::Edit && f.format == TPrintFormat::Amount)
    about << QStringLiteral("Importo in euro");
  else if (f.kind == TControlKind::Edit && f.format == TPrintFormat::Year)
    about << QStringLiteral("Anno");
  else if (f.kind == TControlKind::Edit && f.format == TPrintFormat::Integer)
    about << QStringLiteral("Numero");
  if (!f.hint.isEmpty()) about << f.hint.simplified();
  if (f.kind == TControlKind::Lookup && !f.TableName().isEmpty())
    about << QStringLiteral("Codice della tabella %1: F8 apre la tabella").arg(f.TableName());
  if (f.kind == TControlKind::Combo) about << QStringLiteral("Elenco di valori");
  // Read-only wins over disabled, so a field that is both is described only as "Sola lettura".
  if (f.kind == TControlKind::Label || f.readOnly)
    about << QStringLiteral("Sola lettura");
  else if (f.disabled)
    about << QStringLiteral("Non modificabile");
  control->setAccessibleDescription(about.join(QStringLiteral(". ")));
  if (caption) caption->setBuddy(control);
}

// --- frame -----------------------------------------------------------------------------------------

TfrZurFrame::TfrZurFrame(TFormPage page, QWidget* parent) : QScrollArea(parent), m_page(std::move(page)) {
  // The frame takes the page's instance as its object name.
  setObjectName(m_page.instance);
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
}

// Deleting the content here runs while dsMain, a member, is still alive. Without it, the controls
// would be destroyed later with the QScrollArea's children, after dsMain itself was gone.
TfrZurFrame::~TfrZurFrame() {
  // The controls unregister themselves from dsMain as they go.
  delete takeWidget();
}

// This is the hook that subclasses override; Build creates every field's control through it.
QWidget* TfrZurFrame::CreateControl(const TFormField& field, QWidget* parent) {
  return CreateFieldControl(field, parent);
}

void TfrZurFrame::Build() {
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("content"));
  auto* pageLayout = new QVBoxLayout(content);
  pageLayout->setSpacing(6);
  // previous is carried across sections and rows, so the Tab chain runs through the whole page in
  // form order.
  QWidget* previous = nullptr;
  for (const TFormSection& section : m_page.sections) {
    auto* box = new QFrame(content);
    box->setFrameShape(QFrame::StyledPanel);
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 4, 4);
    // The white title panel on the left, as on the paper form.
    auto* title = new QFrame(box);
    title->setObjectName(QStringLiteral("paSezione"));
    title->setAutoFillBackground(true);
    QPalette pal = title->palette();
    pal.setColor(QPalette::Window, Qt::white);
    title->setPalette(pal);
    title->setFixedWidth(kTitleWidth);
    auto* tv = new QVBoxLayout(title);
    if (!section.code.isEmpty()) tv->addWidget(Bold(section.code, title));
    auto* tl = new QLabel(section.title, title);
    tl->setWordWrap(true);
    tv->addWidget(tl);
    tv->addStretch();
    h->addWidget(title);
    auto* rows = new QVBoxLayout;
    rows->setSpacing(3);
    h->addLayout(rows, 1);
    for (const TFormRow& row : section.rows) {
      auto* head = new QHBoxLayout;
      head->setSpacing(6);
      auto* code = Bold(row.code, box);
      code->setFixedWidth(kCodeWidth);
      head->addWidget(code);
      auto* caption = new QLabel(row.caption, box);
      caption->setTextFormat(Qt::PlainText);
      head->addWidget(caption);
      // A row with one field, no column number and no caption puts its control right after the row
      // caption. Every other row gets one captioned cell per field, flowed onto lines below the
      // row head.
      const bool single =
          row.fields.size() == 1 && row.fields[0].column == 0 && row.fields[0].caption.isEmpty();
      std::vector<std::pair<const TFormField*, QWidget*>> cells;
      for (const TFormField& f : row.fields) {
        QWidget* control = CreateControl(f, box);
        // Control() upper-cases the name it looks for, so a field is found only when its f.name is
        // stored in upper case.
        m_controls[f.name] = control;
        // Only data controls are bound to dsMain. A plain container, such as the sex box of the
        // Frontespizio, is not.
        if (auto* dc = AsDataControl(control)) dc->SetDataSource(&dsMain);
        // Tab follows the form; controls that skip Tab keep their place.
        if (previous) setTabOrder(previous, control);
        previous = control;
        QLabel* fieldCaption = caption;
        if (single) {
          // A row of one field reads like the form: caption, then its box.
          caption->setFixedWidth(kCaptionWidth);
          caption->setWordWrap(true);
          head->addWidget(control);
        } else
          cells.emplace_back(&f, Cell(f, control, box, &fieldCaption));
        DescribeFieldControl(control, m_page, row, f, fieldCaption);
      }
      head->addStretch();
      rows->addLayout(head);
      if (!cells.empty()) FlowFields(rows, cells, box, kCodeWidth + 6);
    }
    pageLayout->addWidget(box);
  }
  pageLayout->addStretch();
  setWidget(content);
  // Computed boxes are collected only after layout, so that m_computed lists every field with
  // terms across all sections.
  for (const TFormField* f : m_page.Fields())
    if (!f->terms.empty()) {
      TZurBox box;
      box.dataSet = m_page.dataSet;
      box.field = f->name;
      box.terms = f->terms;
      m_computed.push_back(std::move(box));
    }
  // The handler is installed only when there is a computed box, and it replaces any OnFieldChange
  // set before.
  if (!m_computed.empty()) dsMain.OnFieldChange = [this](TField& field) { Recompute(field); };
}

void TfrZurFrame::Recompute(const TField& field) {
  TClientDataSet* ds = dsMain.DataSet();
  // In Browse state nothing is written. Computed boxes change only while the record is in Edit or
  // Insert.
  if (!ds || (ds->State() != TDataSetState::Edit && ds->State() != TDataSetState::Insert)) return;
  const QString name = field.FieldName().toUpper();
  for (const TZurBox& box : m_computed) {
    // Term names are compared with the changed field's name in upper case, so only boxes that use
    // this field are recomputed.
    if (std::none_of(box.terms.begin(), box.terms.end(), [&](const TZurTerm& t) { return t.field == name; }))
      continue;
    TField* target = ds->FindField(box.field);
    if (!target) continue;
    const Currency value = ComputeBox(box, *ds);
    // Writing an unchanged value would mark the declaration modified for nothing.
    if (!target->IsNull() && target->AsCurrency() == value) continue;
    // A null target is always written, even when the formula yields zero.
    target->SetAsCurrency(value);
  }
}

QWidget* TfrZurFrame::Control(const QString& fieldName) const {
  const auto it = m_controls.find(fieldName.toUpper());
  return it == m_controls.end() ? nullptr : it->second;
}

TZurDataControl* TfrZurFrame::DataControl(const QString& fieldName) const {
  return AsDataControl(Control(fieldName));
}

// --- Frontespizio ------------------------------------------------------------------------------------

TfrZurFrontespizio::TfrZurFrontespizio(TFormPage page, QWidget* parent)
    : TfrZurFrame(std::move(page), parent) {
  // Build is called from this constructor, so its virtual CreateControl reaches the override
  // below, which creates the sex buttons.
  Build();
  // The two buttons are named after the field's box, which stands for them.
  if (rbSessoM) {
    // The buttons' parent is the paSesso box that DescribeFieldControl named, so each button
    // reuses that name plus its own sex.
    const QString field = rbSessoM->parentWidget()->accessibleName();
    rbSessoM->setAccessibleName(field + QStringLiteral(", maschio"));
    rbSessoF->setAccessibleName(field + QStringLiteral(", femmina"));
  }
  // The region's name follows a region chosen from the table while the
  // record is being edited; a code typed by hand leaves it alone.
  if (auto* region = dynamic_cast<TZurDBLookupEdit*>(Control(QStringLiteral("SIRAPCODREG")))) {
    // This handler is set before the window's decoration runs, and Decorate installs
    // StandardLookup only where OnButtonClick is empty. The region name is written only in Edit
    // state; in Browse or Insert it is left alone.
    region->OnButtonClick = [this, region] {
      StandardLookup(*region);
      TClientDataSet* ds = dsMain.DataSet();
      if (ds && ds->State() == TDataSetState::Edit)
        ds->FieldByName(QStringLiteral("SIRAPREGIONE")).SetAsString(zur::LastChosenDescription());
    };
    // A code typed by hand brings its own name on leaving, and a code the
    // table lacks leaves none: the box never shows another region's name.
    connect(region, &QLineEdit::editingFinished, this, [this, region] {
      TClientDataSet* ds = dsMain.DataSet();
      // The name is left untouched when no dataset is active or the region box is read-only.
      if (!ds || !ds->Active() || region->isReadOnly()) return;
      const zur::TZurCodeVerdict verdict =
          zur::CheckCode(zur::CodeTableName(region->Tag), region->text(), region->FieldName());
      const QString name =
          verdict.kind == zur::TZurCodeVerdict::Kind::Known ? verdict.description : QString();
      TField& field = ds->FieldByName(QStringLiteral("SIRAPREGIONE"));
      // When the name is already right, nothing is written. This avoids moving the dataset from
      // Browse into Edit for nothing.
      if (field.AsString() == name) return;
      if (ds->State() == TDataSetState::Browse) ds->Edit();
      field.SetAsString(name);
    });
  }
}

QWidget* TfrZurFrontespizio::CreateControl(const TFormField& field, QWidget* parent) {
  if (field.kind != TControlKind::Sex) return TfrZurFrame::CreateControl(field, parent);
  // The two buttons stand for the field without being bound to it: choosing
  // one, with the mouse or by moving onto it with the keyboard, writes it.
  auto* box = new QWidget(parent);
  box->setObjectName(QStringLiteral("paSesso"));
  auto* h = new QHBoxLayout(box);
  h->setContentsMargins(0, 0, 0, 0);
  rbSessoM = new QRadioButton(QStringLiteral("M"), box);
  rbSessoF = new QRadioButton(QStringLiteral("F"), box);
  rbSessoM->setObjectName(QStringLiteral("rbSessoM"));
  rbSessoF->setObjectName(QStringLiteral("rbSessoF"));
  h->addWidget(rbSessoM);
  h->addWidget(rbSessoF);
  connect(rbSessoM, &QRadioButton::clicked, this, [this] { SetSex(QStringLiteral("M")); });
  connect(rbSessoF, &QRadioButton::clicked, this, [this] { SetSex(QStringLiteral("F")); });
  // StrongFocus lets Tab land on each button. The filter installed here is this frame's
  // eventFilter.
  for (QRadioButton* rb : {rbSessoM, rbSessoF}) {
    rb->setFocusPolicy(Qt::StrongFocus);
    rb->installEventFilter(this);
  }
  box->setFixedWidth(90);
  // The box itself is what Build puts in the Tab chain. Focus given to the box passes to the M
  // button.
  box->setFocusProxy(rbSessoM);
  return box;
}

bool TfrZurFrontespizio::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn && (watched == rbSessoM || watched == rbSessoF)) {
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    // Only arrival by Tab, Backtab or shortcut selects a sex here. A mouse click reaches SetSex
    // through clicked, and other focus changes select nothing.
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason)
      SetSex(watched == rbSessoM ? QStringLiteral("M") : QStringLiteral("F"));
  }
  return TfrZurFrame::eventFilter(watched, event);
}

void TfrZurFrontespizio::SetSex(const QString& value) {
  TClientDataSet* ds = dsMain.DataSet();
  // With no open record, nothing is written and the buttons are left as they are.
  if (!ds || !ds->Active() || ds->IsEmpty()) return;
  try {
    if (ds->State() == TDataSetState::Browse) ds->Edit();
    ds->FieldByName(QStringLiteral("LIRAPSESSO")).SetAsString(value);
    (value == QLatin1String("M") ? rbSessoM : rbSessoF)->setChecked(true);
  } catch (const EZurError& e) {
    VxShowMessage(e.message(), TMsgDlgType::Error);
  }
}

void TfrZurFrontespizio::ShowSex() {
  TClientDataSet* ds = dsMain.DataSet();
  if (!ds || !ds->Active() || ds->IsEmpty() || !rbSessoM) return;
  const QString sex = ds->FieldByName(QStringLiteral("LIRAPSESSO")).AsString();
  if (sex == QLatin1String("M")) rbSessoM->setChecked(true);
  if (sex == QLatin1String("F")) rbSessoF->setChecked(true);
}

void TfrZurFrontespizio::ClearSex() {
  if (!rbSessoM) return;
  // An auto-exclusive radio button cannot be unchecked while it is the checked one of its group.
  // Exclusivity is lifted for the clear and then restored.
  rbSessoM->setAutoExclusive(false);
  rbSessoF->setAutoExclusive(false);
  rbSessoM->setChecked(false);
  rbSessoF->setChecked(false);
  rbSessoM->setAutoExclusive(true);
  rbSessoF->setAutoExclusive(true);
}
