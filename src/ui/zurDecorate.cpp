#include "ui/zurDecorate.h"

#include "dataset/FieldLabel.h"
#include "declaration/ZurBoxRules.h"
#include "platform/Platform.h"
#include "platform/zurUGlobal.h"
#include "tables/zurCodeTables.h"
#include "ui/ZurDataControls.h"
#include "ui/zurFXMLTable.h"
#include "ui/zurWheelGuard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTextEdit>
#include <QTimer>
#include <QValidator>

namespace {

class TUpperCase : public QValidator {
public:
  using QValidator::QValidator;
  State validate(QString& input, int&) const override {
    input = input.toUpper();
    return Acceptable;
  }
};

// The focus frame: dark blue, distinct from the yellow fill and from the
// style's own thin grey border.
const QColor kFocusFrame(0x00, 0x33, 0x99);

enum class TKind { None, Edit, Lookup, Check, Other };

TKind KindOf(QObject* o) {
  if (dynamic_cast<TZurDBLookupEdit*>(o)) return TKind::Lookup;
  if (dynamic_cast<TZurDBEdit*>(o)) return TKind::Edit;
  if (dynamic_cast<TZurDBCheckBox*>(o)) return TKind::Check;
  if (dynamic_cast<TZurDBText*>(o)) return TKind::None;
  if (AsDataControl(o) || qobject_cast<QListWidget*>(o) || qobject_cast<QPlainTextEdit*>(o) ||
      qobject_cast<QTextEdit*>(o))
    return TKind::Other;
  return TKind::None;
}

void Paint(QWidget* w, const QColor& colour, bool checkBox) {
  QPalette p = w->palette();
  if (checkBox) {
    w->setAutoFillBackground(true);
    p.setColor(QPalette::Window, colour);
  } else {
    p.setColor(QPalette::Base, colour);
  }
  w->setPalette(p);
}

// Leaving a lookup edit with a code its table lacks: the focus goes back to
// it and the clerk is told which field and which table; the text stays as
// typed. A sample table ("Tabella dimostrativa") is incomplete by its own
// admission: its missing code is only a warning, and the clerk moves on.
void ValidateExit(TZurDBLookupEdit* edit) {
  const zur::TZurCodeVerdict verdict =
      zur::CheckCode(zur::CodeTableName(edit->Tag), edit->text(), edit->FieldName());
  if (verdict.kind == zur::TZurCodeVerdict::Kind::Empty || verdict.kind == zur::TZurCodeVerdict::Kind::Known)
    return;
  const bool refuse = verdict.kind == zur::TZurCodeVerdict::Kind::Unknown;
  QPointer<TZurDBLookupEdit> guard(edit);
  QTimer::singleShot(0, edit, [guard, refuse, message = verdict.message] {
    if (!guard) return;
    if (refuse) guard->setFocus(Qt::OtherFocusReason);
    VxShowMessage(message, refuse ? TMsgDlgType::Error : TMsgDlgType::Warning);
  });
}

void Unpaint(QWidget* w) {
  if (KindOf(w) == TKind::Check)
    Paint(w, w->palette().color(QPalette::Button), true);
  else
    Paint(w, Qt::white, false);
}

// Leaving a box whose value has not the format the form asks (a fiscal
// code, a C.A.P., a month ...): a warning, and the clerk goes on where he
// went; the save with checks reports it again.
void WarnFormat(QWidget* w) {
  TZurDataControl* control = AsDataControl(w);
  const TField* field = control ? control->Field() : nullptr;
  const auto rules = CurrentBoxRules();
  const TZurBox* box = field && rules ? rules->Find(field->FieldName()) : nullptr;
  if (!box || box->format == TZurBoxFormat::None) return;
  const QString error = BoxFormatError(box->format, *field);
  if (error.isEmpty()) return;
  const QString text = zur::FieldLabel(field->FieldName()) + QStringLiteral(": ") + error + QLatin1Char('.');
  QTimer::singleShot(0, w, [text] { VxShowMessage(text, TMsgDlgType::Warning); });
}

class TDecoration : public QObject {
public:
  TDecoration() {
    // Exactly one control is yellow: the one with the focus. A message box or
    // a menu may take the focus away and give it back to another control, or
    // to a widget that is no data control; whatever in the painted control's
    // own window gets the focus ends the yellow there.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
      if (!m_painted || !now || now == m_painted) return;
      if (now->window() != m_painted->window()) return;
      Unpaint(m_painted);
      m_painted->update();
      m_painted = nullptr;
    });
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w) return false;
    const TKind kind = KindOf(watched);
    switch (event->type()) {
    case QEvent::FocusIn:
      if (m_painted && m_painted != w) Unpaint(m_painted);
      Paint(w, Qt::yellow, kind == TKind::Check);
      m_painted = w;
      break;
    case QEvent::FocusOut: {
      // A message box or a menu taking the focus for a moment is not leaving
      // the control.
      const auto reason = static_cast<QFocusEvent*>(event)->reason();
      if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) break;
      Unpaint(w);
      if (m_painted == w) m_painted = nullptr;
      if (kind == TKind::Lookup) ValidateExit(static_cast<TZurDBLookupEdit*>(watched));
      WarnFormat(w);
      break;
    }
    case QEvent::Paint:
      // The control with the focus draws a dark frame over its own border,
      // so the focus shows without telling colours apart.
      if (w == m_painted && w->hasFocus()) {
        static_cast<QObject*>(w)->event(event);
        QPainter painter(w);
        painter.setPen(QPen(kFocusFrame, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(w->rect()).adjusted(1, 1, -1, -1));
        return true;
      }
      break;
    case QEvent::KeyPress:
      if (kind == TKind::Lookup && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F8) {
        static_cast<TZurDBLookupEdit*>(watched)->Click();
        return true;
      }
      break;
    default:
      break;
    }
    return false;
  }

private:
  QPointer<QWidget> m_painted;
};

TDecoration* Decoration() {
  static auto* decoration = new TDecoration;
  return decoration;
}

void Decorate(QObject* o) {
  const TKind kind = KindOf(o);
  if (kind == TKind::None) return;
  o->removeEventFilter(Decoration());
  o->installEventFilter(Decoration());
  if (kind == TKind::Edit || kind == TKind::Lookup) {
    auto* edit = static_cast<TZurDBEdit*>(o);
    // A number box keeps its own validator: digits need no upper case.
    if (!edit->validator() || !edit->validator()->property("zurNumber").toBool())
      edit->setValidator(new TUpperCase(edit));
  }
  if (kind == TKind::Check) {
    auto* box = static_cast<TZurDBCheckBox*>(o);
    if (box->Tag >= 0) {
      box->ValueChecked = QStringLiteral("1");
      box->ValueUnchecked = QStringLiteral("0");
    }
  }
  if (kind == TKind::Lookup) {
    auto* edit = static_cast<TZurDBLookupEdit*>(o);
    if (!edit->OnButtonClick) edit->OnButtonClick = [edit] { StandardLookup(*edit); };
  }
}

void Visit(QObject* owner) {
  for (QObject* child : owner->children()) {
    Decorate(child);
    Visit(child);
  }
}

} // namespace

void DecorateDataControls(QObject* owner) {
  Visit(owner);
  if (auto* widget = qobject_cast<QWidget*>(owner)) GuardWheel(widget);
}

void StandardLookup(TZurDataControl& control) {
  TClientDataSet* ds = control.DataSet();
  if (!ds || !ds->Active()) return;
  if (control.Tag < 1 || control.Tag > int(zur::CodeTableIndex().size())) return;
  TField* field = control.Field();
  if (!field) return;
  TfmZurXMLTable::ChooseCode(zur::CodeTableName(control.Tag), *field);
}
