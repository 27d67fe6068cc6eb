// File > Ricarica in the window: what another workstation saved appears in
// the frames, unsaved changes are given up only when the clerk says so, and
// a declaration deleted elsewhere is reported and leaves the list.
#include "db/VxSQLConnection.h"
#include "declaration/ZurCatalogue.h"
#include "declaration/zurMDati.h"
#include "store/NymDBCds.h"
#include "ui/MainWindowFixture.h"
#include "ui/zurFFrames.h"

#include <QApplication>
#include <QLineEdit>

using namespace zurtest;

namespace {

const char* const kOther = "RSSMRA80A01H501U";

// Another workstation on the same database: its own connection, store and
// module, as another run of the program has them.
struct TOtherWorkstation {
  std::unique_ptr<TVxSQLConnection> connection;
  std::unique_ptr<TNymDBCds> store;
  std::unique_ptr<TdmZurDati> dati;

  explicit TOtherWorkstation(const TTestDatabase& db) : connection(db.OpenAnother()) {
    store = std::make_unique<TNymDBCds>(TZurCatalogue::Year, QString::fromLatin1(TZurCatalogue::Program),
                                        TZurCatalogue::Month);
    store->SetConnection(connection.get());
    store->SetShowWait(false);
    dati = std::make_unique<TdmZurDati>();
    dati->SetStore(store.get());
    dati->SetPreviousYearFile(Q("/nonexistent/TFRNT_FRONTESPIZIO.cds"));
    EXPECT_TRUE(dati->LoadAll());
  }
  ~TOtherWorkstation() {
    dati.reset();
    store.reset();
  }
};

class TReloadTest : public TMainWindowTest {
protected:
  QLineEdit* IK(TfmZurMain* w, const char* field) {
    auto* edit = dynamic_cast<QLineEdit*>(w->frZurQuadroIK1->Control(Q(field)));
    EXPECT_NE(edit, nullptr) << field;
    return edit;
  }
};

} // namespace

TEST_F(TReloadTest, ReloadAsksBeforeLosingChangesShowsWhatOthersSavedAndDropsWhatTheyDeleted) {
  platform.AnswerInput(Q(kSchool));
  TfmZurMain* w = Start();
  ASSERT_NE(w, nullptr);
  w->Save();
  platform.AnswerInput(Q(kOther));
  w->New();
  ASSERT_EQ(Dati().CurrentDeclarationId(), 1000002);
  w->Save();
  ASSERT_FALSE(Dati().Modified());

  // Another workstation saves an amount of quadro IK.
  auto other = std::make_unique<TOtherWorkstation>(*m_db);
  ASSERT_TRUE(other->dati->EnterDeclaration(1000002));
  other->dati->cdsQuadroIK.Edit();
  other->dati->cdsQuadroIK.FieldByName(Q("FIKVALIRAP1")).SetAsCurrency(Currency::FromUnits(77));
  other->dati->cdsQuadroIK.Post();
  other->dati->SaveAll(false);

  // The clerk types an amount of his own and does not save it.
  w->paMain->setCurrentIndex(TfmZurMain::pgIK);
  QApplication::setActiveWindow(w);
  QLineEdit* own = IK(w, "FIKVALIRAP2");
  QLineEdit* theirs = IK(w, "FIKVALIRAP1");
  ASSERT_TRUE(own && theirs);
  own->setFocus(Qt::OtherFocusReason);
  QTest::keyClicks(own, Q("5"));
  ASSERT_TRUE(Dati().Modified());
  EXPECT_TRUE(w->isWindowModified());
  EXPECT_EQ(theirs->text(), QString());

  // Ricarica asks first; No keeps his amount and shows nothing new.
  platform.Clear();
  platform.AnswerMessage(TModalResult::No);
  emit w->mnFile->aboutToShow();
  ASSERT_TRUE(w->miRicarica->isEnabled());
  w->miRicarica->trigger();
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0].text, Q("Le modifiche non salvate andranno perse. Ricaricare?"));
  EXPECT_EQ(platform.messages[0].buttons, TMsgDlgButtons::YesNo);
  EXPECT_EQ(platform.messages[0].defaultAnswer, TModalResult::No);
  EXPECT_EQ(own->text(), Q("5"));
  EXPECT_EQ(theirs->text(), QString());
  EXPECT_TRUE(Dati().Modified());
  EXPECT_TRUE(w->isWindowModified());

  // Yes gives it up: the frames show what the other workstation saved, on
  // the page the clerk was on.
  platform.Clear();
  platform.AnswerMessage(TModalResult::Yes);
  w->miRicarica->trigger();
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(theirs->text(), Q("77"));
  EXPECT_EQ(own->text(), QString());
  EXPECT_FALSE(Dati().Modified());
  EXPECT_FALSE(w->isWindowModified());
  EXPECT_EQ(w->paMain->currentIndex(), TfmZurMain::pgIK);
  EXPECT_EQ(Dati().CurrentDeclarationId(), 1000002);
  EXPECT_TRUE(w->windowTitle().contains(Q(kOther))) << w->windowTitle().toStdString();

  // The other workstation deletes the declaration: Ricarica, with nothing
  // unsaved, asks nothing, reports it, and the list keeps only the school's.
  other->dati->DeleteDeclaration(1000002);
  platform.Clear();
  w->miRicarica->trigger();
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0].text, Q("La dichiarazione con C.F. RSSMRA80A01H501U è stata eliminata da "
                                         "un'altra postazione ed è stata tolta dall'elenco."));
  EXPECT_EQ(Dati().CurrentDeclarationId(), 1000001);
  EXPECT_TRUE(w->windowTitle().contains(Q(kSchool))) << w->windowTitle().toStdString();
  EXPECT_FALSE(w->windowTitle().contains(Q(kOther))) << w->windowTitle().toStdString();
  Dati().cdsFrontespizio.SetFiltered(false);
  EXPECT_EQ(Dati().cdsFrontespizio.RecordCount(), 1);
  EXPECT_FALSE(Dati().cdsFrontespizio.Locate(Q("IIRAPID"), 1000002));
  EXPECT_TRUE(w->miRicarica->isEnabled());
  other.reset();
}
