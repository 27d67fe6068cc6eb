// The clerk's whole road through the windows, typed with the keyboard into
// the real controls: start-up on a fresh demo database, the first question,
// the payroll import of 2024, the cover answers no import can know, the save
// with its checks, and the telematic file with the imported figures.
#include "ui/MainWindowFixture.h"
#include "ui/ZurDataControls.h"
#include "ui/zurFFileTelematico.h"
#include "ui/zurFFrames.h"
#include "ui/zurFImport.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>

namespace {

using zurtest::Q;

class TRoadTest : public zurtest::TMainWindowTest {
protected:
  template <class W> W* In(TfrZurFrame* frame, const char* field) {
    auto* w = dynamic_cast<W*>(frame->Control(Q(field)));
    EXPECT_NE(w, nullptr) << field;
    return w;
  }
  // Types text into the box as the clerk does, and leaves it with Tab.
  void Type(QWidget* box, const QString& text) {
    QApplication::setActiveWindow(box->window());
    box->setFocus(Qt::OtherFocusReason);
    if (auto* line = qobject_cast<QLineEdit*>(box)) line->selectAll();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Tab);
    QTest::qWait(20);
  }
};

TEST_F(TRoadTest, FromThePayrollImportToTheTelematicFile) {
  platform.AnswerInput(Q(zurtest::kSchool));
  TfmZurMain* w = Start();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(platform.inputPrompts.size(), 1);
  platform.Clear();

  // File > Import: 2024, January to December, years typed.
  bool imported = false;
  WhenModal([&](QWidget* modal) {
    auto* d = dynamic_cast<TfmZurImport*>(modal);
    ASSERT_NE(d, nullptr);
    for (QSpinBox* year : {d->spAnnoDal, d->SpAnnoAl}) {
      year->setFocus(Qt::OtherFocusReason);
      year->selectAll();
      QTest::keyClicks(year, Q("2024"));
      EXPECT_EQ(year->value(), 2024);
    }
    d->cbMeseDal->setCurrentIndex(0);
    d->cbMeseAl->setCurrentIndex(11);
    platform.AnswerMessage(TModalResult::Yes); // overwrite, if asked
    QTest::mouseClick(d->buImporta, Qt::LeftButton);
    imported = d->LogLines().contains(Q("Import terminato con successo!"));
    EXPECT_TRUE(imported) << d->LogLines().join(u'\n').toStdString();
    d->done(QDialog::Accepted);
  });
  w->miImport->trigger();
  ASSERT_TRUE(imported);

  // The cover answers, typed; the birth date as digits.
  TfrZurFrontespizio* fr = w->frZurFrontespizio1;
  w->paMain->setCurrentIndex(TfmZurMain::pgFrontespizio);
  Type(In<QLineEdit>(fr, "SIRAPCODFISRAPFIRMATARIO"), Q("RSSMRA80A01H501U"));
  Type(In<QLineEdit>(fr, "SIRAPCODCARICA"), Q("1"));
  Type(In<QLineEdit>(fr, "SIRAPCOGNOME"), Q("ROSSI"));
  Type(In<QLineEdit>(fr, "SIRAPNOME"), Q("MARIO"));
  QTest::mouseClick(fr->rbSessoM, Qt::LeftButton);
  auto* birth = In<TZurDBDateEdit>(fr, "DIRAPDATANASCITA");
  Type(birth, Q("01011980"));
  EXPECT_EQ(birth->text(), Q("01/01/1980"));
  Type(In<QLineEdit>(fr, "SIRAPCOMUNENASCITA"), Q("ROMA"));
  Type(In<QLineEdit>(fr, "SIRAPPROVINCIANASCITA"), Q("RM"));
  EXPECT_EQ(platform.MessageTexts(), QStringList());
  EXPECT_EQ(Dati().cdsFrontespizio.FieldByName(Q("DIRAPDATANASCITA")).AsDate(), QDate(1980, 1, 1));

  // Save with the checks: nothing found.
  QApplication::setActiveWindow(w);
  QTest::keyClick(w, Qt::Key_S, Qt::ControlModifier);
  QTest::qWait(50);
  EXPECT_EQ(platform.infos.size(), 0u)
      << (platform.infos.empty() ? "" : platform.infos[0].join(u'\n').toStdString());
  EXPECT_FALSE(Dati().Modified());
  ASSERT_TRUE(w->miCreaFileTel->isEnabled());

  // Utilità > Creazione file telematico.
  const QString out = Root("USR/FR2024/Res/Dich/IRAP2025.xml");
  platform.Clear();
  WhenModal([&](QWidget* modal) {
    auto* d = dynamic_cast<TfmZurFileTelematico*>(modal);
    ASSERT_NE(d, nullptr);
    platform.AnswerFile(out);
    QTest::mouseClick(d->buCreaFileTelematico, Qt::LeftButton);
    if (QApplication::activeModalWidget() == d) d->done(QDialog::Rejected);
  });
  w->miCreaFileTel->trigger();
  EXPECT_EQ(platform.MessageTexts(), QStringList{Q("Creazione file telematico terminata con successo.")});
  QFile f(out);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(f.readAll());
  EXPECT_TRUE(text.contains(Q("<ir:RetribuzioniPersonaleDip>38395</ir:RetribuzioniPersonaleDip>")));
  EXPECT_TRUE(text.contains(Q("<ir:ValoreProduzione>54054</ir:ValoreProduzione>")));
  EXPECT_TRUE(text.contains(Q("<ir:Imposta>4595</ir:Imposta>")));
  EXPECT_TRUE(text.contains(Q("RSSMRA80A01H501U")));
}

} // namespace
