// The agency's kind of checks in the window: a computed box follows its
// terms and cannot be typed into, a box of a wrong format is flagged on
// leaving it, and a finding of the save leads to its box.
#include "declaration/ZurBoxRules.h"
#include "ui/MainWindowFixture.h"
#include "ui/zurFFrames.h"
#include "ui/zurFInfo.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextBlock>

using namespace zurtest;

namespace {

Currency Amount(TClientDataSet& ds, const char* field) {
  return ds.FieldByName(Q(field)).AsCurrency();
}

} // namespace

TEST_F(TMainWindowTest, ComputedBoxesFormatWarningsAndFindingsLeadingToTheirBoxes) {
  platform.AnswerInput(Q(kSchool));
  TfmZurMain* w = Start();
  ASSERT_NE(w, nullptr);
  QApplication::setActiveWindow(w);
  TClientDataSet& ik = Dati().cdsQuadroIK;

  // The computed boxes are read-only, out of the Tab order, and say how they
  // are computed.
  w->paMain->setCurrentIndex(TfmZurMain::pgIK);
  auto* total = dynamic_cast<QLineEdit*>(w->frZurQuadroIK1->Control(Q("FIKVALIRAP4")));
  auto* ik5 = dynamic_cast<QLineEdit*>(w->frZurQuadroIK1->Control(Q("FIKVALIRAP5")));
  ASSERT_TRUE(total && ik5);
  EXPECT_TRUE(total->isReadOnly());
  EXPECT_EQ(total->focusPolicy(), Qt::ClickFocus);
  EXPECT_EQ(total->toolTip(), Q("Calcolato dal programma: IK4 col. 1 + IK4 col. 2 + IK4 col. 3"));
  EXPECT_EQ(ik5->toolTip(), Q("Calcolato dal programma: IK1 + IK2 + IK3 - IK4 col. 4"));
  EXPECT_FALSE(dynamic_cast<QLineEdit*>(w->frZurQuadroIK1->Control(Q("FIKVALIRAP1")))->isReadOnly());

  // Typing in the terms: IK4 col. 4, then IK5 follow at every keystroke.
  auto type = [&](const char* field, const char* text) {
    auto* edit = dynamic_cast<QLineEdit*>(w->frZurQuadroIK1->Control(Q(field)));
    ASSERT_NE(edit, nullptr) << field;
    edit->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(edit, Q(text));
  };
  type("FIKVALIRAP1", "1000");
  EXPECT_EQ(Amount(ik, "FIKVALIRAP5"), Currency::FromUnits(1000));
  type("FIKREDDRICERCATORI4", "100");
  type("FIKSPESEAPPR4", "20");
  EXPECT_EQ(Amount(ik, "FIKVALIRAP4"), Currency::FromUnits(120));
  EXPECT_EQ(Amount(ik, "FIKVALIRAP5"), Currency::FromUnits(880));
  EXPECT_EQ(ik5->text().remove(u'.'), Q("880"));
  // IK21 follows IK11 col. 4 less IK20 col. 6, itself computed.
  type("FIKVALIRAP11", "500");
  type("FIKDEDCRESPDIP20", "50");
  EXPECT_EQ(Amount(ik, "FIKVALIRAP20"), Currency::FromUnits(50));
  EXPECT_EQ(Amount(ik, "FIKVALIRAP21"), Currency::FromUnits(450));

  // Leaving a fiscal-code box with a wrong code: a warning, and the clerk
  // goes on where he went.
  w->paMain->setCurrentIndex(TfmZurMain::pgFrontespizio);
  QApplication::setActiveWindow(w);
  auto* signatory = dynamic_cast<QLineEdit*>(w->frZurFrontespizio1->Control(Q("SIRAPCODFISRAPFIRMATARIO")));
  auto* month = dynamic_cast<QLineEdit*>(w->frZurFrontespizio1->Control(Q("IIRAPMESESL")));
  ASSERT_TRUE(signatory && month);
  platform.Clear();
  signatory->setFocus(Qt::OtherFocusReason);
  QTest::keyClicks(signatory, Q("rssmra70a01h501x"));
  month->setFocus(Qt::TabFocusReason);
  QTest::qWait(30);
  EXPECT_EQ(
      platform.MessageTexts(),
      QStringList{Q("Frontespizio, Dichiarante - Codice fiscale: RSSMRA70A01H501X non è un codice fiscale "
                    "valido (carattere di controllo errato).")});
  EXPECT_TRUE(month->hasFocus());
  // A right code, and a month of 13: the box refuses it on leaving, and the
  // field never holds it.
  signatory->setFocus(Qt::OtherFocusReason);
  signatory->selectAll();
  QTest::keyClicks(signatory, Q("RSSMRA70A01H501S"));
  month->setFocus(Qt::TabFocusReason);
  QTest::keyClicks(month, Q("13"));
  platform.Clear();
  signatory->setFocus(Qt::OtherFocusReason);
  QTest::qWait(30);
  ASSERT_EQ(platform.MessageTexts().size(), 1);
  EXPECT_TRUE(platform.MessageTexts()[0].endsWith(Q("mese: il mese va scritto con un numero da 1 a 12.")))
      << platform.MessageTexts()[0].toStdString();
  TClientDataSet& cover = Dati().cdsFrontespizio;
  EXPECT_NE(cover.FieldByName(Q("IIRAPMESESL")).AsInteger(), 13);

  // The save with checks lists the findings; a month of 13 and the stored
  // IK4 col. 4 set by hand (as an import would) are reported, the total
  // against its columns.
  cover.Edit();
  cover.FieldByName(Q("IIRAPMESESL")).SetAsInteger(13);
  cover.Post();
  ik.Edit();
  ik.FieldByName(Q("FIKVALIRAP4")).SetAsCurrency(Currency());
  ik.Post();
  platform.Clear();
  w->Save();
  ASSERT_EQ(platform.infos.size(), 1u);
  const std::vector<TZurFinding> findings = Dati().LastFindings();
  EXPECT_TRUE(platform.infos[0].contains(
      Q(" - Campo errato: IK4 col. 4 Totale deduzioni (0) non è uguale alla somma delle colonne 1-3 (120)")));
  EXPECT_TRUE(
      platform.infos[0].contains(Q(" - Campo errato: Frontespizio, Sede legale - Variazione: mese: 13 non "
                                   "è un mese (da 1 a 12)")))
      << platform.infos[0].join(u'\n').toStdString();

  // From the findings window beside the declaration to the boxes: Enter on
  // a line, a double click on another; the window stays open.
  TfmZurInfo* shown = platform.FindingsWindow();
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->isVisible());
  EXPECT_FALSE(shown->isModal());
  EXPECT_EQ(shown->Lines(), platform.infos[0]);
  TfmZurInfo& info = *shown;
  int monthLine = -1, ik4Line = -1;
  for (int i = 0; i < int(findings.size()); ++i) {
    if (findings[size_t(i)].field == Q("IIRAPMESESL")) monthLine = i;
    if (findings[size_t(i)].field == Q("FIKVALIRAP4")) ik4Line = i;
  }
  ASSERT_GE(monthLine, 0);
  ASSERT_GE(ik4Line, 0);
  EXPECT_EQ(findings[size_t(ik4Line)].dataSet, Q("cdsQuadroIK"));
  EXPECT_EQ(findings[size_t(ik4Line)].row, Q("IK4"));
  EXPECT_EQ(findings[size_t(ik4Line)].caption, Q("Totale deduzioni"));

  QTextCursor cursor(info.meInfo->document()->findBlockByNumber(ik4Line));
  info.meInfo->setTextCursor(cursor);
  QTest::keyClick(info.meInfo, Qt::Key_Return);
  EXPECT_EQ(w->paMain->currentIndex(), int(TfmZurMain::pgIK));
  EXPECT_EQ(w->focusWidget(), total);
  EXPECT_TRUE(info.isVisible());

  const QRect line =
      info.meInfo->cursorRect(QTextCursor(info.meInfo->document()->findBlockByNumber(monthLine)));
  QTest::mouseDClick(info.meInfo->viewport(), Qt::LeftButton, {}, line.center());
  EXPECT_EQ(w->paMain->currentIndex(), int(TfmZurMain::pgFrontespizio));
  EXPECT_EQ(w->focusWidget(), month);
  EXPECT_TRUE(info.isVisible());
  // A finding about no single box leads nowhere.
  EXPECT_FALSE(info.GoToFinding(int(findings.size())));
  info.close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(platform.FindingsWindow(), nullptr);
}

// Every finding of a save leads to the box of the field it is about (the
// signatory's missing surname to the surname, not to the code it was found
// from), and moving there changes nothing: the sex stays unset.
TEST_F(TMainWindowTest, EveryFindingLeadsToTheBoxOfItsFieldAndGoingThereChangesNothing) {
  platform.AnswerInput(Q(kSchool));
  TfmZurMain* w = Start();
  ASSERT_NE(w, nullptr);
  QApplication::setActiveWindow(w);
  TClientDataSet& cover = Dati().cdsFrontespizio;
  cover.Edit();
  for (const char* name : {"SIRAPDENOM", "SIRAPSTATO", "SIRAPNATURAGIURIDICA", "SIRAPSITUAZIONE", "SIRAPCODCARICA",
                           "LIRAPSESSO", "SIRAPCOGNOME", "SIRAPNOME"})
    cover.FieldByName(Q(name)).SetAsString(QString());
  cover.FieldByName(Q("SIRAPCODFISRAPFIRMATARIO")).SetAsString(Q("RSSMRA80A01H501U"));
  cover.Post();

  // A fiscal-code box takes sixteen characters, whatever its field could hold.
  auto* code = dynamic_cast<QLineEdit*>(w->frZurFrontespizio1->Control(Q("SIRAPCODFISRAPFIRMATARIO")));
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(code->maxLength(), 16);

  platform.Clear();
  w->Save();
  const std::vector<TZurFinding> findings = Dati().LastFindings();
  TfmZurInfo* info = platform.FindingsWindow();
  ASSERT_NE(info, nullptr);
  int surname = -1, sex = -1;
  for (int i = 0; i < int(findings.size()); ++i) {
    const TZurFinding& f = findings[size_t(i)];
    if (f.message.contains(Q("Cognome del firmatario"))) surname = i;
    if (f.field == Q("LIRAPSESSO")) sex = i;
    if (f.field.isEmpty()) continue;
    ASSERT_TRUE(info->GoToFinding(i)) << f.message.toStdString();
    QWidget* box = nullptr;
    for (QWidget* candidate : {w->frZurFrontespizio1->Control(f.field), w->frZurQuadroIK1->Control(f.field),
                               w->frZurQuadroIR1->Control(f.field), w->frZurQuadroIRVar1->Control(f.field),
                               w->frZurQuadroRX1->Control(f.field)})
      if (candidate) box = candidate;
    ASSERT_NE(box, nullptr) << f.field.toStdString();
    QWidget* focused = QApplication::focusWidget();
    EXPECT_TRUE(focused && (focused == box || box->isAncestorOf(focused)))
        << f.message.toStdString() << " -> " << (focused ? focused->objectName().toStdString() : "nessuno");
  }
  ASSERT_GE(surname, 0) << platform.infos[0].join(u'\n').toStdString();
  EXPECT_EQ(findings[size_t(surname)].field, Q("SIRAPCOGNOME"));
  EXPECT_EQ(findings[size_t(surname)].caption, Q("Cognome"));
  ASSERT_GE(sex, 0);
  EXPECT_TRUE(cover.FieldByName(Q("LIRAPSESSO")).AsString().isEmpty());
  info->close();
}
