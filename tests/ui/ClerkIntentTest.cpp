// Nothing changes the declaration but what the clerk means: the mouse wheel
// scrolls pages without touching a value, what is shown can be saved and
// what cannot be saved cannot be edited, the import's log says what
// happened, and an overwrite is asked once.
#include "db/ZurQuery.h"
#include "declaration/ZurDeclarationJson.h"
#include "print/PrintTestSupport.h"
#include "ui/MainWindowFixture.h"
#include "ui/ZurDataControls.h"
#include "ui/zurFFrames.h"
#include "ui/zurFImport.h"
#include "ui/zurFPaginePDF.h"
#include "ui/zurFScegliIrap.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QWheelEvent>

using namespace zurtest;

namespace {

class TClerkIntentTest : public TMainWindowTest {
protected:
  QByteArray Declaration() {
    return QJsonDocument(GetDeclarationJson(Dati())).toJson(QJsonDocument::Compact);
  }
};

// One notch of the wheel over the middle of w: down (towards the end of a
// page) or up.
void Wheel(QWidget* w, bool down) {
  const QPointF at(w->width() / 2.0, w->height() / 2.0);
  QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, down ? -120 : 120), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &e);
}

} // namespace

TEST_F(TClerkIntentTest, TheWheelScrollsThePageAndChangesNoValue) {
  platform.AnswerInput(Q(kSchool));
  TfmZurMain* w = Start();
  ASSERT_NE(w, nullptr);
  QApplication::setActiveWindow(w);
  TfrZurFrontespizio* fr = w->frZurFrontespizio1;
  auto* until = dynamic_cast<QDateEdit*>(fr->Control(Q("DIRAPPERIODOIMPOSTAAL")));
  ASSERT_NE(until, nullptr);
  until->setDate(QDate(2024, 12, 31));
  w->Save();
  ASSERT_EQ(Dati().cdsFrontespizio.FieldByName(Q("LIRAPIK")).AsString(), Q("1"));
  const QByteArray saved = Declaration();
  ASSERT_TRUE(saved.contains("\"DIRAPPERIODOIMPOSTAAL\":\"2024-12-31\""));

  // Every kind of control of the cover page, without and then with the
  // focus: the value stays, the page moves under the wheel.
  QScrollBar* page = fr->verticalScrollBar();
  ASSERT_GT(page->maximum(), 0) << "il frontespizio deve scorrere";
  for (const char* name :
       {"DIRAPPERIODOIMPOSTAAL", "LIRAPIK", "SIRAPFIRMADICHIARANTE", "SIRAPPROVINCIADF", "SIRAPSTATO"}) {
    QWidget* control = fr->Control(Q(name));
    ASSERT_NE(control, nullptr) << name;
    EXPECT_NE(control->focusPolicy(), Qt::WheelFocus) << name << ": la rotella non dà il fuoco";
    for (bool focused : {false, true}) {
      if (focused) {
        control->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(control->hasFocus()) << name;
      } else {
        w->paMain->setFocus(Qt::OtherFocusReason);
        ASSERT_FALSE(control->hasFocus()) << name;
      }
      page->setValue(page->maximum() / 2);
      const int middle = page->value();
      Wheel(control, true);
      EXPECT_GT(page->value(), middle) << name << (focused ? " con il fuoco" : "");
      Wheel(control, false);
      Wheel(control, false);
      EXPECT_LT(page->value(), middle) << name << (focused ? " con il fuoco" : "");
      EXPECT_EQ(Declaration(), saved) << name << (focused ? " con il fuoco" : "");
    }
  }
  EXPECT_EQ(until->date(), QDate(2024, 12, 31));
  EXPECT_EQ(dynamic_cast<QComboBox*>(fr->Control(Q("LIRAPIK")))->currentText(), Q("1"));
  EXPECT_FALSE(Dati().Modified());

  // A list of Quadro IS, on its own page.
  w->paMain->setCurrentIndex(TfmZurMain::pgIS);
  auto* deduction = dynamic_cast<QComboBox*>(w->frZurQuadroRX1->Control(Q("SISXIICODRDED1")));
  ASSERT_NE(deduction, nullptr);
  const int shown = deduction->currentIndex();
  ASSERT_LT(shown, deduction->count() - 2);
  Wheel(deduction, true);
  Wheel(deduction, true);
  EXPECT_EQ(deduction->currentIndex(), shown);
  EXPECT_EQ(Declaration(), saved);

  // The import's period: the months never move under the wheel, the years
  // only when the clerk has put the focus in them.
  bool driven = false;
  WhenModal([&](QWidget* modal) {
    auto* d = dynamic_cast<TfmZurImport*>(modal);
    ASSERT_NE(d, nullptr);
    driven = true;
    QApplication::setActiveWindow(d);
    const int year = d->SpAnnoAl->value();
    const int month = d->cbMeseAl->currentIndex();
    ASSERT_GT(year, d->SpAnnoAl->minimum());
    ASSERT_GT(month, 0);
    for (QWidget* box : std::initializer_list<QWidget*>{d->spAnnoDal, d->SpAnnoAl, d->cbMeseDal, d->cbMeseAl})
      EXPECT_NE(box->focusPolicy(), Qt::WheelFocus) << box->objectName().toStdString();
    d->buEsci->setFocus(Qt::OtherFocusReason);
    Wheel(d->SpAnnoAl, true);
    Wheel(d->cbMeseAl, true);
    Wheel(d->cbMeseAl, false);
    EXPECT_EQ(d->SpAnnoAl->value(), year);
    EXPECT_EQ(d->cbMeseAl->currentIndex(), month);
    d->cbMeseAl->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(d->cbMeseAl->hasFocus());
    Wheel(d->cbMeseAl, false);
    EXPECT_EQ(d->cbMeseAl->currentIndex(), month);
    d->SpAnnoAl->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(d->SpAnnoAl->hasFocus());
    Wheel(d->SpAnnoAl, true);
    EXPECT_EQ(d->SpAnnoAl->value(), year - 1) << "l'anno con il fuoco scorre con la rotella";
    d->reject();
  });
  w->miImport->trigger();
  EXPECT_TRUE(driven);
  EXPECT_EQ(Declaration(), saved);
  EXPECT_FALSE(Dati().Modified());
  CloseWith({TModalResult::Yes});
}
