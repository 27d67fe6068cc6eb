/*
 * Binds Qt input widgets to the fields of a TClientDataSet. A TZurDataSource keeps the list of
 * registered controls, points them at its dataset and passes dataset events on to optional
 * callbacks. Each TZurDataControl pairs a widget with a field name: Refresh hands the widget's
 * Show the field, or null when there is none, and Commit puts the dataset into edit state and
 * calls the widget's Store. The shared m_showing flag stops a control's own write from coming back
 * to it as a refresh, and stops a refresh from writing. Edit boxes and date boxes write as the
 * user types and check the value when the box is left.
 */
#include "ui/ZurDataControls.h"

#include "dataset/FieldLabel.h"
#include "dataset/TypedText.h"
#include "declaration/ZurBoxRules.h"
#include "declaration/ZurCatalogue.h"
#include "platform/Platform.h"
#include "platform/ZurError.h"

#include <QAction>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpressionValidator>
#include <QValidator>
#include <algorithm>

namespace {

// Day numbers of amount fields count from this day, the way the declaration
// keeps the dates of state aid.
const QDate kDayZero(1899, 12, 30);
// The date edit shows an empty box at this date: a null field.
const QDate kNoDate(1900, 1, 1);

// The lookup button's icon: three black dots of radius 1.4 at x 3.5, 8 and 12.5, on row 11 of a
// transparent 16x16 pixmap.
QIcon EllipsisIcon() {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setBrush(Qt::black);
  p.setPen(Qt::NoPen);
  for (int i = 0; i < 3; ++i)
    p.drawEllipse(QPointF(3.5 + i * 4.5, 11), 1.4, 1.4);
  return QIcon(pixmap);
}

// A small calendar page: the button of a date box.
QIcon CalendarIcon() {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setPen(Qt::black);
  p.setBrush(Qt::white);
  p.drawRect(2, 3, 11, 11);
  p.fillRect(2, 3, 12, 3, Qt::black);
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 3; ++col)
      p.fillRect(4 + col * 3, 8 + row * 3, 2, 2, Qt::black);
  return QIcon(pixmap);
}

} // namespace

// --- data source ------------------------------------------------------------------------------

TZurDataSource::~TZurDataSource() {
  // Iterates over a copy, because SetDataSource(nullptr) calls Unregister, which erases from
  // m_controls while the loop runs.
  for (TZurDataControl* c : std::vector<TZurDataControl*>(m_controls))
    c->SetDataSource(nullptr);
}

// Every control is pointed at the new dataset and refreshed before the callbacks run, so a handler
// already sees the controls showing the new record.
void TZurDataSource::Attach(TClientDataSet* dataSet) {
  SetDataSet(dataSet);
  for (TZurDataControl* c : m_controls) {
    c->SetDataSet(dataSet);
    c->Refresh();
  }
  if (OnStateChange) OnStateChange();
  if (OnDataChange) OnDataChange();
}

// Duplicates are ignored, so one event refreshes a control only once.
void TZurDataSource::Register(TZurDataControl* control) {
  if (std::find(m_controls.begin(), m_controls.end(), control) == m_controls.end())
    m_controls.push_back(control);
}

void TZurDataSource::Unregister(TZurDataControl* control) {
  m_controls.erase(std::remove(m_controls.begin(), m_controls.end(), control), m_controls.end());
}

// Activation raises both callbacks. A scroll or a change of content raises only OnDataChange, and
// a change of editing state raises only OnStateChange.
void TZurDataSource::ActiveChanged() {
  if (OnStateChange) OnStateChange();
  if (OnDataChange) OnDataChange();
}
void TZurDataSource::DataSetChanged() {
  if (OnDataChange) OnDataChange();
}
void TZurDataSource::DataSetScrolled() {
  if (OnDataChange) OnDataChange();
}
void TZurDataSource::EditingChanged() {
  if (OnStateChange) OnStateChange();
}
// OnFieldChange needs a field; a null field stands for the whole record and reaches only
// OnDataChange.
void TZurDataSource::RecordChanged(TField* field) {
  if (field && OnFieldChange) OnFieldChange(*field);
  if (OnDataChange) OnDataChange();
}

// --- common part ---------------------------------------------------------------------------------

TZurDataControl::TZurDataControl(QWidget* widget, QString fieldName)
    : m_widget(widget), m_fieldName(std::move(fieldName)) {}

// Unregistering here keeps the source from holding a pointer to a destroyed control.
TZurDataControl::~TZurDataControl() {
  if (m_source) m_source->Unregister(this);
}

// Leaves the old source before joining the new one. With a null source the dataset is cleared, but
// the widget keeps what it shows, because no refresh runs.
void TZurDataControl::SetDataSource(TZurDataSource* source) {
  if (m_source) m_source->Unregister(this);
  m_source = source;
  if (m_source) m_source->Register(this);
  SetDataSet(m_source ? m_source->DataSet() : nullptr);
  if (m_source) Refresh();
}

// Null when there is no dataset or it is not active; otherwise whatever FindField finds for the
// name.
TField* TZurDataControl::Field() const {
  TClientDataSet* ds = DataSet();
  if (!ds || !ds->Active()) return nullptr;
  return ds->FindField(m_fieldName);
}

// An EZurError raised while the field is read is not passed on; the control shows its empty state
// instead.
void TZurDataControl::Refresh() {
  // Never while the control itself writes: the text and the caret stay as typed.
  if (!m_source || m_showing) return;
  m_showing = true;
  try {
    Show(Field());
  } catch (const EZurError&) {
    Show(nullptr);
  }
  m_showing = false;
}

// Refreshes for a null field (the whole record changed) or for its own field, comparing names
// without case.
void TZurDataControl::RecordChanged(TField* field) {
  if (m_showing) return;
  if (!field || field->FieldName().compare(m_fieldName, Qt::CaseInsensitive) == 0) Refresh();
}

// Moves a browsing dataset into Edit. It returns true only in Edit or Insert, so in any other
// state Store is skipped.
bool TZurDataControl::BeginEdit() {
  TClientDataSet* ds = DataSet();
  if (!ds || !ds->Active() || !Field()) return false;
  if (ds->State() == TDataSetState::Browse) ds->Edit();
  return ds->State() == TDataSetState::Edit || ds->State() == TDataSetState::Insert;
}

// Returns true when there is nothing to write, and after a successful store. It returns false only
// when Store raises EZurError, after showing that error's message. m_showing stays set during the
// write so that the resulting RecordChanged does not redraw the widget.
bool TZurDataControl::Commit() {
  if (m_showing) return true;
  TField* field = Field();
  if (!field) return true;
  m_showing = true; // the control already shows what it writes
  try {
    if (BeginEdit()) Store(*field);
    m_showing = false;
    return true;
  } catch (const EZurError& e) {
    m_showing = false;
    VxShowMessage(e.message(), TMsgDlgType::Error);
    return false;
  }
}

// Null for an object that is not a data control.
TZurDataControl* AsDataControl(QObject* object) {
  return dynamic_cast<TZurDataControl*>(object);
}

// --- edit box ---------------------------------------------------------------------------------------

TZurDBEdit::TZurDBEdit(const QString& fieldName, QWidget* parent)
    : QLineEdit(parent), TZurDataControl(this, fieldName) {
  // A value the field refuses while typing ("12," on the way to "12,5")
  // waits in the box; leaving the box reports it.
  connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
    TField* field = Field();
    if (!field || m_showing) return;
    // A month or a year still being typed ("1" on the way to "12"), or one
    // out of its range, waits in the box until the box is left: the field
    // never holds month 13 or year 24.
    const TTyping typing = EffectiveTyping();
    // Examples: month "1" waits, because it may become 10, 11 or 12. Month "0" or "13" waits; "2"
    // is written at once. Year "202" waits; "2025" is written. An empty box is always written.
    const QString typed = text.trimmed();
    const int number = typed.toInt();
    const bool monthWaits =
        typing == TTyping::Month && (number < 1 || number > 12 || (typed.size() == 1 && number == 1));
    if (!typed.isEmpty() && ((typing == TTyping::Year && typed.size() != 4) || monthWaits)) {
      // The mark tells Left that the box holds a value the field has not taken yet.
      setProperty("zurInvalid", true);
      return;
    }
    m_showing = true;
    try {
      // Text boxes pass the text unchanged; number boxes pass it through CleanTypedNumber first.
      if (BeginEdit()) field->SetAsString(typing == TTyping::Text ? text : zur::CleanTypedNumber(text));
      setProperty("zurInvalid", false);
    } catch (const EZurError&) {
      setProperty("zurInvalid", true);
    }
    m_showing = false;
  });
  connect(this, &QLineEdit::editingFinished, this, [this] { Left(); });
}

namespace {

// Integer, Amount and Float fields are typed as numbers.
bool NumericType(TFieldType type) {
  return type == TFieldType::Integer || type == TFieldType::Amount || type == TFieldType::Float;
}

// Keeps a number box to what its field can hold, as it is typed.
class TNumberValidator : public QValidator {
public:
  TNumberValidator(TZurDBEdit::TTyping typing, int decimals, QObject* parent)
      : QValidator(parent), m_typing(typing), m_decimals(decimals) {
    // The property marks validators installed here, so InstallNumberValidator does not replace one
    // on every Show.
    setProperty("zurNumber", true);
  }
  // Returns only Acceptable or Invalid, never Intermediate, so a keystroke that would make the
  // input invalid is refused outright.
  State validate(QString& input, int&) const override {
    switch (m_typing) {
    case TZurDBEdit::TTyping::Year:
      return Digits(input, 4) ? Acceptable : Invalid;
    case TZurDBEdit::TTyping::Month:
      return Digits(input, 2) ? Acceptable : Invalid;
    default:
      return zur::AcceptableTypedNumber(input, m_decimals) ? Acceptable : Invalid;
    }
  }

private:
  // The check against '9' rejects the non-ASCII digits that isDigit accepts. An empty string
  // passes.
  static bool Digits(const QString& s, int most) {
    if (s.size() > most) return false;
    for (QChar c : s)
      if (!c.isDigit() || c.unicode() > '9') return false;
    return true;
  }
  TZurDBEdit::TTyping m_typing;
  int m_decimals;
};

} // namespace

// An explicit Year, Month or Number typing wins; a Text typing becomes Number on a numeric field,
// and stays Text when there is no field.
TZurDBEdit::TTyping TZurDBEdit::EffectiveTyping() const {
  if (Typing != TTyping::Text) return Typing;
  const TField* field = Field();
  return field && NumericType(field->DataType()) ? TTyping::Number : TTyping::Text;
}

// Does nothing for text or read-only boxes, or when a validator marked zurNumber is already in
// place. Decimals are 0 for Integer, Year and Month, 2 for Amount and 6 for the other numeric
// types.
void TZurDBEdit::InstallNumberValidator(const TField* field) {
  const TTyping typing = EffectiveTyping();
  if (typing == TTyping::Text || isReadOnly()) return;
  if (validator() && validator()->property("zurNumber").toBool()) return;
  int decimals = 0;
  if (typing == TTyping::Number && field && field->DataType() != TFieldType::Integer)
    decimals = field->DataType() == TFieldType::Amount ? 2 : 6;
  setValidator(new TNumberValidator(typing, decimals, this));
}

// A year that is not four digits, or a month outside 1 to 12, is reported and left in the box
// without a commit.
void TZurDBEdit::Left() {
  const TTyping typing = EffectiveTyping();
  const QString typed = text().trimmed();
  if (typing == TTyping::Year && !typed.isEmpty() && typed.size() != 4) {
    VxShowMessage(QStringLiteral("%1: l'anno va scritto con quattro cifre, per esempio %2.")
                      .arg(zur::FieldLabel(FieldName()))
                      .arg(TZurCatalogue::Year),
                  TMsgDlgType::Error);
    return;
  }
  if (typing == TTyping::Month && !typed.isEmpty() && (typed.toInt() < 1 || typed.toInt() > 12)) {
    VxShowMessage(
        QStringLiteral("%1: il mese va scritto con un numero da 1 a 12.").arg(zur::FieldLabel(FieldName())),
        TMsgDlgType::Error);
    return;
  }
  // A value refused while typing is tried once more. If it succeeds the mark is cleared; if it
  // fails, Commit has already shown the error.
  if (property("zurInvalid").toBool() && Commit()) setProperty("zurInvalid", false);
  // Whole units: the clerk sees at once what the file and the print will carry.
  TField* field = Field();
  // With WholeUnits, an amount with a fractional part is replaced by value.Round(0), and an error
  // from that write is ignored. The box then shows the field's own text.
  if (WholeUnits && field && !field->IsNull() && field->DataType() == TFieldType::Amount &&
      !property("zurInvalid").toBool()) {
    const Currency value = field->AsCurrency();
    const Currency whole = value.Round(0);
    if (!(whole == value) && BeginEdit()) {
      m_showing = true;
      try {
        field->SetAsCurrency(whole);
      } catch (const EZurError&) {
      }
      m_showing = false;
    }
    const QString shown = field->AsString();
    if (shown != text()) setText(shown);
  }
}

namespace {

// The characters a box takes: its field's size, and no more than a fiscal
// code has in a fiscal-code box, unless the field already holds a longer
// value (shown whole, so that the checks' finding can be read and mended).
int TypingLimit(const TField& field) {
  // Example: for a fiscal-code box on a 20-character field, an empty value or "ABC" gives min(20,
  // max(16, 3)) = 16, and a stored 18-character value gives 18.
  int limit = field.Size();
  if (const auto rules = CurrentBoxRules())
    if (const TZurBox* box = rules->Find(field.FieldName()); box && box->format == TZurBoxFormat::FiscalCode)
      limit = std::min(limit, std::max(16, int(field.AsString().size())));
  return limit;
}

} // namespace

// The maximum length applies only to String fields with a positive size. The text is replaced only
// when it differs, so the caret stays where it is.
void TZurDBEdit::Show(const TField* field) {
  if (field && field->DataType() == TFieldType::String && field->Size() > 0) setMaxLength(TypingLimit(*field));
  if (field) InstallNumberValidator(field);
  const QString text = field ? field->AsString() : QString();
  if (text != this->text()) setText(text);
  setProperty("zurInvalid", false);
}

// Always returns true; an error from SetAsString propagates to Commit.
bool TZurDBEdit::Store(TField& field) {
  field.SetAsString(EffectiveTyping() == TTyping::Text ? text() : zur::CleanTypedNumber(text()));
  return true;
}

// Shows a value that comes from outside the dataset.
void TZurDBEdit::ShowDetached(const QString& text) {
  setText(text);
}

TZurDBLookupEdit::TZurDBLookupEdit(const QString& fieldName, QWidget* parent)
    : TZurDBEdit(fieldName, parent) {
  // The trailing action is the button; clicking it runs OnButtonClick, if one is set.
  m_button = addAction(EllipsisIcon(), QLineEdit::TrailingPosition);
  m_button->setText(QStringLiteral("Apri la tabella dei codici"));
  m_button->setToolTip(QStringLiteral("Scegli dalla tabella (F8)"));
  connect(m_button, &QAction::triggered, this, [this] { Click(); });
}

void TZurDBLookupEdit::Click() {
  if (OnButtonClick) OnButtonClick();
}

// --- date edit ---------------------------------------------------------------------------------------

TZurDBDateEdit::TZurDBDateEdit(const QString& fieldName, QWidget* parent)
    : QLineEdit(parent), TZurDataControl(this, fieldName) {
  // Digits and the separators of a date, no more than "30/04/2025" holds.
  setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9/.\\- ]{0,10}")), this));
  setPlaceholderText(QStringLiteral("gg/mm/aaaa"));
  // Room for the widest date text plus 44 pixels for the calendar button and the margins.
  setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 44);
  m_button = addAction(CalendarIcon(), QLineEdit::TrailingPosition);
  m_button->setToolTip(QStringLiteral("Scegli dal calendario"));
  connect(m_button, &QAction::triggered, this, [this] { OpenCalendar(); });
  connect(this, &QLineEdit::textEdited, this, [this](const QString& text) { Typed(text); });
  connect(this, &QLineEdit::editingFinished, this, [this] { Left(); });
}

// An invalid QDate for an empty, partial or wrong text.
QDate TZurDBDateEdit::date() const {
  const zur::TTypedDate typed = zur::ParseTypedDate(text());
  return typed.kind == zur::TTypedDate::Kind::Valid ? typed.date : QDate();
}

// Dates on or before kNoDate show as an empty box. Typed is called directly because setText does
// not emit textEdited, so the field is written at once.
void TZurDBDateEdit::setDate(const QDate& date) {
  const QString shown = date.isValid() && date > kNoDate ? zur::FormatTypedDate(date) : QString();
  setText(shown);
  Typed(shown);
}

// Every keystroke that leaves a complete date, or an empty box, is written at
// once, so that a save from the keyboard finds it in the field; a date still
// being typed waits in the box.
void TZurDBDateEdit::Typed(const QString& text) {
  TField* field = Field();
  if (!field || m_showing) return;
  // Both Empty and Valid texts reach Store; an empty text clears the field.
  const zur::TTypedDate typed = zur::ParseTypedDate(text);
  if (typed.kind == zur::TTypedDate::Kind::Invalid) {
    setProperty("zurInvalid", true);
    return;
  }
  setProperty("zurInvalid", false);
  m_showing = true;
  try {
    if (BeginEdit()) Store(*field);
  } catch (const EZurError&) {
    setProperty("zurInvalid", true);
  }
  m_showing = false;
}

// zurRefused remembers a text already reported, so a box that finishes editing twice with the same
// text (Return, then losing focus) shows the message once.
void TZurDBDateEdit::Left() {
  const zur::TTypedDate typed = zur::ParseTypedDate(text());
  if (typed.kind == zur::TTypedDate::Kind::Invalid) {
    if (text() == property("zurRefused").toString()) return; // already told about this text
    setProperty("zurRefused", text());
    VxShowMessage(
        QStringLiteral("%1: la data \"%2\" non è valida. Scrivere giorno, mese e anno (gg/mm/aaaa), "
                       "per esempio 30/04/2025.")
            .arg(zur::FieldLabel(FieldName()), text().trimmed()),
        TMsgDlgType::Error);
    return;
  }
  // The keystrokes have already written it; only its look changes.
  setProperty("zurRefused", QVariant());
  const QString shown = zur::FormatTypedDate(typed.date);
  if (shown != text()) setText(shown);
}

void TZurDBDateEdit::keyPressEvent(QKeyEvent* event) {
  // Return keeps the date as it is: it neither empties nor moves the box.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    Left();
    event->accept();
    return;
  }
  // F4 or Alt+Down opens the calendar, as in a drop-down.
  if (event->key() == Qt::Key_F4 ||
      (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier))) {
    OpenCalendar();
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void TZurDBDateEdit::OpenCalendar() {
  // Only one popup at a time. Because of WA_DeleteOnClose, closing deletes the popup, and the
  // destroyed handler then clears m_calendar.
  if (m_calendar || isReadOnly() || !isEnabled()) return;
  auto* popup = new QCalendarWidget(this);
  popup->setObjectName(QStringLiteral("calendario"));
  popup->setWindowFlags(Qt::Popup);
  popup->setAttribute(Qt::WA_DeleteOnClose);
  popup->setGridVisible(true);
  const QDate shown = date();
  // An empty box opens the calendar at 1 January of TZurCatalogue::Year.
  popup->setSelectedDate(shown.isValid() ? shown : QDate(TZurCatalogue::Year, 1, 1));
  connect(popup, &QCalendarWidget::activated, this, [this, popup](const QDate& d) {
    setDate(d);
    popup->close();
  });
  connect(popup, &QCalendarWidget::clicked, this, [this, popup](const QDate& d) {
    setDate(d);
    popup->close();
  });
  connect(popup, &QObject::destroyed, this, [this] { m_calendar = nullptr; });
  m_calendar = popup;
  // Placed just below the box, in global coordinates.
  popup->move(mapToGlobal(QPoint(0, height())));
  popup->show();
  popup->setFocus(Qt::PopupFocusReason);
}

// Date fields are read as dates; other types are read as day numbers from kDayZero, e.g. 45000 is
// 15/03/2023. Null and 0 show an empty box.
void TZurDBDateEdit::Show(const TField* field) {
  QDate d;
  if (field && !field->IsNull()) {
    if (field->DataType() == TFieldType::Date)
      d = field->AsDate();
    else if (field->AsInteger() != 0)
      d = kDayZero.addDays(field->AsInteger());
  }
  const QString shown = d.isValid() && d > kNoDate ? zur::FormatTypedDate(d) : QString();
  if (shown != text()) setText(shown);
  setProperty("zurInvalid", false);
  setProperty("zurRefused", QVariant());
}

// An invalid text returns false and writes nothing. An empty text, or a date on or before 1
// January 1900, clears the field. Otherwise the date is stored as a date or as a day number, e.g.
// 15/03/2023 as 45000.
bool TZurDBDateEdit::Store(TField& field) {
  const zur::TTypedDate typed = zur::ParseTypedDate(text());
  if (typed.kind == zur::TTypedDate::Kind::Invalid) return false;
  const QDate d = typed.date;
  if (typed.kind == zur::TTypedDate::Kind::Empty || d <= kNoDate)
    field.Clear();
  else if (field.DataType() == TFieldType::Date)
    field.SetAsDate(d);
  else
    field.SetAsInteger(qint32(kDayZero.daysTo(d)));
  return true;
}

void TZurDBDateEdit::ShowDetached(const QString& text) {
  // Only a valid date is shown, in the standard format; a partial or wrong text shows an empty
  // box.
  const zur::TTypedDate typed = zur::ParseTypedDate(text);
  m_showing = true;
  setText(typed.kind == zur::TTypedDate::Kind::Valid ? zur::FormatTypedDate(typed.date) : QString());
  m_showing = false;
}

// --- check box ---------------------------------------------------------------------------------------

TZurDBCheckBox::TZurDBCheckBox(const QString& fieldName, const QString& caption, QWidget* parent)
    : QCheckBox(caption, parent), TZurDataControl(this, fieldName) {
  // clicked comes only from the user, not from setChecked, so Show never writes back.
  connect(this, &QCheckBox::clicked, this, [this] { Commit(); });
}

void TZurDBCheckBox::Show(const TField* field) {
  // Checked only when the text equals ValueChecked; a null field or any other value shows
  // unchecked.
  setChecked(field && field->AsString() == ValueChecked);
}

bool TZurDBCheckBox::Store(TField& field) {
  field.SetAsString(isChecked() ? ValueChecked : ValueUnchecked);
  return true;
}

void TZurDBCheckBox::ShowDetached(const QString& text) {
  setChecked(text == ValueChecked);
}

// --- drop-down list --------------------------------------------------------------------------------

TZurDBComboBox::TZurDBComboBox(const QString& fieldName, const QStringList& values, QWidget* parent)
    : QComboBox(parent), TZurDataControl(this, fieldName) {
  setEditable(false);
  addItems(values);
  // Starts with nothing selected; activated fires only on a user's choice, so Show never commits.
  setCurrentIndex(-1);
  connect(this, &QComboBox::activated, this, [this] { Commit(); });
}

void TZurDBComboBox::Show(const TField* field) {
  // findText gives -1 for a value not in the list, which leaves nothing selected.
  setCurrentIndex(field ? findText(field->AsString()) : -1);
}

bool TZurDBComboBox::Store(TField& field) {
  // With nothing selected, currentText is empty, and the field is set to an empty string.
  field.SetAsString(currentText());
  return true;
}

void TZurDBComboBox::ShowDetached(const QString& text) {
  setCurrentIndex(findText(text));
}

// --- read-only text ----------------------------------------------------------------------------------

TZurDBText::TZurDBText(const QString& fieldName, QWidget* parent)
    : QLabel(parent), TZurDataControl(this, fieldName) {}

void TZurDBText::Show(const TField* field) {
  // With no field the label is emptied.
  setText(field ? field->AsString() : QString());
}

void TZurDBText::ShowDetached(const QString& text) {
  setText(text);
}
