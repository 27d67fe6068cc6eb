// What the clerk types into the boxes of the frames: dates in every usual
// way, amounts, months and years, and codes, each box taking what its field
// holds and every refusal naming the field as the form does. With
// ZUR24_TEST_SHOTS set to a folder, the test also saves the pictures of the
// date box, the code warning and a message naming a row.
#include "ui/MainWindowFixture.h"
#include "ui/ZurDataControls.h"
#include "ui/zurFFrames.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QMessageBox>

namespace {

using zurtest::Q;

// Helpers on the main-window fixture: find a frame's box by its field, give it the keyboard, type
// into it and read back what reached the dataset, plus pictures taken only on request.
class TTypingTest : public zurtest::TMainWindowTest {
protected:
  // Casts the control bound to the field to the wanted box type; a missing control or one of
  // another type records a failure naming the field and returns null.
  template <class W> W* In(TfrZurFrame* frame, const char* field) {
    auto* w = dynamic_cast<W*>(frame->Control(Q(field)));
    EXPECT_NE(w, nullptr) << field;
    return w;
  }
  // The window is made active first, since a widget in an inactive window does not take the focus;
  // the assertion ends only this helper, not the test.
  void Enter(QWidget* box) {
    QApplication::setActiveWindow(box->window());
    box->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(box->hasFocus());
  }
  // Types over the whole text of the box (an empty text deletes it) and
  // leaves it with the key.
  void Type(QLineEdit* box, const QString& text, Qt::Key leave = Qt::Key_Tab,
            Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    Enter(box);
    // Selecting everything first makes the typed keys or Delete replace the whole text instead of
    // adding to it.
    box->selectAll();
    if (text.isEmpty())
      QTest::keyClick(box, Qt::Key_Delete);
    else
      QTest::keyClicks(box, text);
    // The leaving key is what makes the box judge and store what was typed, so it is sent even
    // after Delete.
    QTest::keyClick(box, leave, modifiers);
    // The short wait lets queued events (the focus change, a message raised on leaving) run before
    // the caller checks.
    QTest::qWait(30);
  }
  // A null field gives an invalid QVariant, so an empty date compares equal to QVariant(); date
  // fields come back as QDate and every other type as its text.
  QVariant Value(TClientDataSet& ds, const char* field) {
    const TField& f = ds.FieldByName(Q(field));
    if (f.IsNull()) return {};
    return f.DataType() == TFieldType::Date ? QVariant(f.AsDate()) : QVariant(f.AsString());
  }
  void Shot(QWidget* w, const char* name) {
    const QString dir = qEnvironmentVariable("ZUR24_TEST_SHOTS");
    if (dir.isEmpty()) return;
    // The folder is created if missing; the extension in name picks the picture format.
    QDir().mkpath(dir);
    w->grab().save(dir + QLatin1Char('/') + Q(name));
  }
  // Builds a real message box with the recorded text under the main window, waits for it to paint,
  // grabs it and destroys it at the end of the scope.
  void MessageShot(const QString& text, QMessageBox::Icon icon, const char* name) {
    QMessageBox box(icon, Q("IRAP"), text, QMessageBox::Ok, m_host->MainWindow());
    box.show();
    QTest::qWait(30);
    Shot(&box, name);
  }
};

TEST_F(TTypingTest, BoxesTakeWhatTheClerkTypesAndNameTheirRowWhenTheyRefuse) {
  // The first start runs New, which asks for the code; the answer is queued before Start.
  platform.AnswerInput(Q(zurtest::kSchool));
  TfmZurMain* w = Start();
  ASSERT_NE(w, nullptr);
  TfrZurFrontespizio* fr = w->frZurFrontespizio1;
  TClientDataSet& front = Dati().cdsFrontespizio;
  w->paMain->setCurrentIndex(TfmZurMain::pgFrontespizio);
  // Clearing after start-up leaves only the messages that the typing below produces.
  platform.Clear();

  // --- dates ---
  auto* approval = In<TZurDBDateEdit>(fr, "DIRAPDATAAPPROVAZIONE");
  auto* next = fr->Control(Q("DIRAPTERMINELEGALE"));
  // Three spellings of one date: each must be shown as 30/04/2025, stored as that QDate and left
  // with Tab for the next field's control.
  for (const char* typed : {"30042025", "30/04/2025", "30.04.2025"}) {
    Type(approval, Q(typed));
    EXPECT_EQ(approval->text(), Q("30/04/2025")) << typed;
    EXPECT_EQ(Value(front, "DIRAPDATAAPPROVAZIONE"), QVariant(QDate(2025, 4, 30))) << typed;
    EXPECT_TRUE(next->hasFocus()) << "Tab lascia la casella: " << typed;
  }
  // A one-digit day and month are padded: 3/4/2025 is shown as 03/04/2025.
  Type(approval, Q("3/4/2025"));
  EXPECT_EQ(approval->text(), Q("03/04/2025"));
  EXPECT_EQ(Value(front, "DIRAPDATAAPPROVAZIONE"), QVariant(QDate(2025, 4, 3)));
  // Return keeps the date and the box; Shift+Tab leaves it backwards.
  Type(approval, Q("01012024"), Qt::Key_Return);
  EXPECT_EQ(approval->text(), Q("01/01/2024"));
  EXPECT_TRUE(approval->hasFocus());
  EXPECT_EQ(Value(front, "DIRAPDATAAPPROVAZIONE"), QVariant(QDate(2024, 1, 1)));
  QTest::keyClick(approval, Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_FALSE(approval->hasFocus());
  EXPECT_EQ(platform.MessageTexts(), QStringList());
  Shot(approval->parentWidget(), "casella-data.png");

  // Emptied with Delete or Backspace: an empty date.
  Enter(approval);
  approval->selectAll();
  QTest::keyClick(approval, Qt::Key_Delete);
  EXPECT_EQ(Value(front, "DIRAPDATAAPPROVAZIONE"), QVariant());
  Type(approval, Q("01012024"));
  Enter(approval);
  // end(false) puts the cursor after the last character without selecting, so ten Backspaces
  // remove every character of 01/01/2024.
  approval->end(false);
  for (int i = 0; i < 10; ++i)
    QTest::keyClick(approval, Qt::Key_Backspace);
  EXPECT_EQ(Value(front, "DIRAPDATAAPPROVAZIONE"), QVariant());

  // An impossible date: refused on leaving, naming row and caption, kept as typed.
  Type(approval, Q("30042025"));
  platform.Clear();
  // No 31 February, and day 00 with month 13: the box keeps the text as typed while the field
  // keeps its previous date.
  for (const char* typed : {"31022025", "00/13/2025"}) {
    Type(approval, Q(typed));
    EXPECT_EQ(approval->text(), Q(typed));
    EXPECT_EQ(Value(front, "DIRAPDATAAPPROVAZIONE"), QVariant(QDate(2025, 4, 30))) << typed;
  }
  // One message per refused date; the first carries page, section and field caption before the
  // reason.
  ASSERT_EQ(platform.messages.size(), 2u);
  EXPECT_EQ(
      platform.messages[0].text,
      Q("Frontespizio, Approvazione del bilancio o del rendiconto - Data di approvazione: la data "
        "\"31022025\" non è valida. Scrivere giorno, mese e anno (gg/mm/aaaa), per esempio 30/04/2025."));
  MessageShot(platform.messages[0].text, QMessageBox::Critical, "messaggio-rigo.png");

  // The calendar opens on the date shown, or on the tax period's year.
  Type(approval, Q("15/06/2023"));
  // With a date shown the calendar opens on it; emptied, it opens on the catalogue's year.
  approval->OpenCalendar();
  auto* calendar = qobject_cast<QCalendarWidget*>(approval->Calendar());
  ASSERT_NE(calendar, nullptr);
  EXPECT_EQ(calendar->selectedDate(), QDate(2023, 6, 15));
  // Closed and waited on so the popup is gone before the next typing.
  calendar->close();
  QTest::qWait(10);
  Type(approval, QString());
  EXPECT_EQ(Value(front, "DIRAPDATAAPPROVAZIONE"), QVariant());
  approval->OpenCalendar();
  calendar = qobject_cast<QCalendarWidget*>(approval->Calendar());
  ASSERT_NE(calendar, nullptr);
  EXPECT_EQ(calendar->selectedDate().year(), TZurCatalogue::Year);
  // Emitting clicked stands for the clerk's click: the date reaches the field and the box drops
  // its calendar, so Calendar() returns null.
  emit calendar->clicked(QDate(2024, 5, 6));
  QTest::qWait(20);
  EXPECT_EQ(Value(front, "DIRAPDATAAPPROVAZIONE"), QVariant(QDate(2024, 5, 6)));
  EXPECT_EQ(approval->Calendar(), nullptr);

  // A date kept as a day count in an amount field behaves the same.
  w->paMain->setCurrentIndex(TfmZurMain::pgIS);
  auto* start = In<TZurDBDateEdit>(w->frZurQuadroRX1, "FIS201DP_DATAINIZIO");
  Type(start, Q("30042025"));
  EXPECT_EQ(start->text(), Q("30/04/2025"));
  // The day count starts at 30/12/1899: 30/04/2025 is stored as 45777.
  EXPECT_EQ(Dati().cdsQuadroIS.FieldByName(Q("FIS201DP_DATAINIZIO")).AsInteger(),
            QDate(1899, 12, 30).daysTo(QDate(2025, 4, 30)));
  platform.Clear();
  // The same refusal as on a date field: one message, the typed text kept.
  Type(start, Q("31022025"));
  EXPECT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(start->text(), Q("31022025"));

  // --- amounts, months, years ---
  w->paMain->setCurrentIndex(TfmZurMain::pgIK);
  auto* appr = In<TZurDBEdit>(w->frZurQuadroIK1, "FIKSPESEAPPR4");
  TClientDataSet& ik = Dati().cdsQuadroIK;
  // Here the dot is a thousands separator: 1.234 is stored as 1234 units.
  Type(appr, Q("1.234"));
  EXPECT_EQ(ik.FieldByName(Q("FIKSPESEAPPR4")).AsCurrency(), Currency::FromUnits(1234));
  // The decimals are rounded to whole units: 1234,56 becomes 1235, in the box and in the field.
  Type(appr, Q("1234,56"));
  EXPECT_EQ(appr->text(), Q("1235"));
  EXPECT_EQ(ik.FieldByName(Q("FIKSPESEAPPR4")).AsCurrency(), Currency::FromUnits(1235));
  // The letter and the second minus do not survive: the box ends showing -12.
  Type(appr, Q("-12a,3-4"));
  EXPECT_EQ(appr->text(), Q("-12"));
  // After a comma three digits are decimals, not thousands: 12,345 is rounded to 12.
  Type(appr, Q("12,345"));
  EXPECT_EQ(appr->text(), Q("12"));

  w->paMain->setCurrentIndex(TfmZurMain::pgFrontespizio);
  auto* month = In<TZurDBEdit>(fr, "IIRAPMESESL");
  auto* year = In<TZurDBEdit>(fr, "IIRAPANNOSL");
  platform.Clear();
  Type(month, Q("7"));
  // Month 13 stays in the box as typed but the field keeps 7; the year 24 below is refused the
  // same way and the field keeps 2023.
  Type(month, Q("13"));
  EXPECT_EQ(month->text(), Q("13"));
  EXPECT_EQ(front.FieldByName(Q("IIRAPMESESL")).AsInteger(), 7) << "il mese 13 non arriva al campo";
  Type(month, Q("7"));
  Type(year, Q("2023"));
  Type(year, Q("24"));
  EXPECT_EQ(front.FieldByName(Q("IIRAPANNOSL")).AsInteger(), 2023) << "l'anno 24 non arriva al campo";
  // Only 2024 remains in the box and the field, with no message, so the two counted below come
  // from the month 13 and the year 24.
  Type(year, Q("2024x5"));
  EXPECT_EQ(front.FieldByName(Q("IIRAPANNOSL")).AsInteger(), 2024);
  EXPECT_EQ(year->text(), Q("2024"));
  // On failure the joined texts show every message that was raised.
  ASSERT_EQ(platform.messages.size(), 2u) << platform.MessageTexts().join(u'|').toStdString();
  EXPECT_TRUE(platform.messages[0].text.endsWith(Q(": il mese va scritto con un numero da 1 a 12.")));
  EXPECT_TRUE(platform.messages[0].text.startsWith(Q("Frontespizio, ")));
  EXPECT_TRUE(
      platform.messages[1].text.endsWith(Q(": l'anno va scritto con quattro cifre, per esempio 2024.")));
  EXPECT_EQ(front.FieldByName(Q("IIRAPMESESL")).AsInteger(), 7);

  // --- codes ---
  // A sample table warns and lets the clerk go on; the official one refuses.
  auto* carica = In<TZurDBLookupEdit>(fr, "SIRAPCODCARICA");
  platform.Clear();
  Type(carica, Q("99"));
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0].type, TMsgDlgType::Error);
  EXPECT_TRUE(
      platform.messages[0].text.endsWith(Q("il codice 99 non è presente nella tabella Codice carica")))
      << platform.messages[0].text.toStdString();
  EXPECT_TRUE(carica->hasFocus());
  Type(carica, Q("1"));
  // On the demo table the same code only warns: the focus moves on and 99 is stored.
  auto* nature = In<TZurDBLookupEdit>(fr, "SIRAPNATURAGIURIDICA");
  platform.Clear();
  Type(nature, Q("99"));
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0].type, TMsgDlgType::Warning);
  EXPECT_TRUE(
      platform.messages[0].text.contains(Q(": il codice 99 non è presente nella tabella dimostrativa ")))
      << platform.messages[0].text.toStdString();
  EXPECT_TRUE(platform.messages[0].text.endsWith(Q(": verificare il codice sulle istruzioni del modello")));
  EXPECT_FALSE(nature->hasFocus()) << "un codice di una tabella dimostrativa non ferma l'impiegato";
  EXPECT_EQ(front.FieldByName(Q("SIRAPNATURAGIURIDICA")).AsString(), Q("99"));
  // The picture of the warning, taken from the recorded text.
  MessageShot(platform.messages[0].text, QMessageBox::Warning, "avviso-codice.png");
}

} // namespace
