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

#include "ui/ZurDataControls.h"
#include <QCheckBox>
#include <QComboBox>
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
  auto* until = dynamic_cast<TZurDBDateEdit*>(fr->Control(Q("DIRAPPERIODOIMPOSTAAL")));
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

  // Tab passing over the sex buttons leaves the sex the declaration has.
  w->paMain->setCurrentIndex(TfmZurMain::pgFrontespizio);
  QApplication::setActiveWindow(w);
  QTest::mouseClick(fr->rbSessoF, Qt::LeftButton);
  w->Save();
  const QByteArray female = Declaration();
  ASSERT_TRUE(female.contains("\"LIRAPSESSO\":\"F\""));
  auto* name = dynamic_cast<QLineEdit*>(fr->Control(Q("SIRAPNOME")));
  ASSERT_NE(name, nullptr);
  name->setFocus(Qt::OtherFocusReason);
  QStringList passed;
  for (int i = 0; i < 3; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    passed << QApplication::focusWidget()->objectName();
  }
  EXPECT_EQ(Declaration(), female) << passed.join(Q(" ")).toStdString();
  EXPECT_TRUE(fr->rbSessoF->isChecked());
  CloseWith({Dati().Modified() ? TModalResult::No : TModalResult::Yes});
}

TEST_F(TClerkIntentTest, WhatIsShownCanBeSavedAndWhatCannotBeSavedIsClosedToTyping) {
  const char* other = "RSSMRA80A01H501U";
  platform.AnswerInput(Q(kSchool));
  ASSERT_NE(Start(), nullptr);
  platform.AnswerInput(Q(other));
  m_host->MainWindow()->New();
  QTest::mouseClick(m_host->MainWindow()->frZurFrontespizio1->rbSessoF, Qt::LeftButton);
  m_host->MainWindow()->Save();
  ASSERT_EQ(Dati().cdsFrontespizio.FieldByName(Q("LIRAPSESSO")).AsString(), Q("F"));
  m_host.reset();

  TfmZurMain* w = nullptr;
  TfrZurFrontespizio* fr = nullptr;
  QLineEdit* code = nullptr;
  QLineEdit* province = nullptr;
  const auto pagesEnabled = [&] {
    int enabled = 0;
    for (QWidget* page : {w->tsFrontespizio, w->tsIK, w->tsIR, w->tsIRVar, w->tsIS})
      enabled += page->isEnabled() ? 1 : 0;
    return enabled;
  };
  // A declaration is current: it is the one shown, its sex is the one
  // checked, its commands are there, and what is typed can be saved.
  const auto expectCurrent = [&](const char* fiscalCode, const char* when) {
    SCOPED_TRACE(when);
    EXPECT_GT(Dati().CurrentDeclarationId(), 0);
    EXPECT_EQ(Dati().CurrentFiscalCode(), Q(fiscalCode));
    EXPECT_EQ(Dati().cdsFrontespizio.FieldByName(Q("SIRAPCODFIS")).AsString(), Q(fiscalCode));
    EXPECT_EQ(code->text(), Q(fiscalCode));
    EXPECT_EQ(pagesEnabled(), 5);
    const QString sex = Dati().cdsFrontespizio.FieldByName(Q("LIRAPSESSO")).AsString();
    EXPECT_EQ(fr->rbSessoF->isChecked(), sex == Q("F"));
    EXPECT_EQ(fr->rbSessoM->isChecked(), sex == Q("M"));
    for (QAction* a : {w->miSalva, w->miImport, w->miStampa, w->miCreaFileTel})
      EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
  };
  // None is current: nothing of a declaration is shown, the pages take no
  // typing, only New and Open wait for the clerk.
  const auto expectNone = [&](const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(Dati().CurrentDeclarationId(), 0);
    EXPECT_EQ(code->text(), QString());
    EXPECT_EQ(pagesEnabled(), 0);
    EXPECT_FALSE(fr->rbSessoF->isChecked());
    for (QAction* a : {w->miSalva, w->miImport, w->miStampa, w->miCreaFileTel})
      EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    EXPECT_TRUE(w->miNuovo->isEnabled());
    const int records = Dati().cdsFrontespizio.RecordCount();
    QTest::keyClicks(province, Q("MI"));
    EXPECT_EQ(province->text(), QString());
    EXPECT_EQ(Dati().cdsFrontespizio.State(), TDataSetState::Browse);
    EXPECT_EQ(Dati().cdsFrontespizio.RecordCount(), records);
    EXPECT_FALSE(Dati().Modified());
  };

  // Start-up with two declarations: "Nuovo" in the choice, then the fiscal
  // code cancelled.
  WhenModal([](QWidget* dlg) { QTest::keyClick(dlg, Qt::Key_Return); });
  platform.AnswerInput(QString(), false);
  w = Start();
  ASSERT_NE(w, nullptr);
  QApplication::setActiveWindow(w);
  fr = w->frZurFrontespizio1;
  code = dynamic_cast<QLineEdit*>(fr->Control(Q("SIRAPCODFIS")));
  province = dynamic_cast<QLineEdit*>(fr->Control(Q("SIRAPPROVINCIADF")));
  ASSERT_TRUE(code && province);
  expectNone("Nuovo annullato all'avvio");
  EXPECT_TRUE(w->miApri->isEnabled());

  // Opened: the second declaration.
  WhenModal([](QWidget* dlg) {
    auto* choice = dynamic_cast<TfmZurScegliIrap*>(dlg);
    ASSERT_NE(choice, nullptr);
    choice->dbgDati->setCurrentCell(1, 0);
    QTest::mouseClick(choice->buOk, Qt::LeftButton);
  });
  w->miApri->trigger();
  expectCurrent(other, "Apri");

  // "Nuovo" cancelled keeps it, shown with its own sex, savable.
  platform.AnswerInput(QString(), false);
  w->miNuovo->trigger();
  expectCurrent(other, "Nuovo annullato");
  EXPECT_TRUE(fr->rbSessoF->isChecked());
  QTest::keyClicks(province, Q("mi"));
  EXPECT_EQ(Dati().cdsFrontespizio.FieldByName(Q("SIRAPPROVINCIADF")).AsString(), Q("MI"));
  w->miSalva->trigger();
  EXPECT_FALSE(Dati().Modified());

  // The choice closed without a choice opens the first one, shown whole: the
  // sex of the other does not stay behind.
  WhenModal([](QWidget* dlg) { QTest::keyClick(dlg, Qt::Key_Escape); });
  w->miApri->trigger();
  expectCurrent(kSchool, "Apri annullato");
  EXPECT_NE(Dati().cdsFrontespizio.FieldByName(Q("LIRAPSESSO")).AsString(), Q("F"));

  // Both deleted: nothing current, nothing to type into.
  for (int left : {1, 0}) {
    WhenModal([](QWidget* dlg) {
      auto* choice = dynamic_cast<TfmZurScegliIrap*>(dlg);
      ASSERT_NE(choice, nullptr);
      choice->dbgDati->setCurrentCell(0, 0);
      QTest::mouseClick(choice->buOk, Qt::LeftButton);
    });
    platform.AnswerMessage(TModalResult::Yes);
    w->miElimina->trigger();
    Dati().cdsFrontespizio.SetFiltered(false);
    ASSERT_EQ(Dati().cdsFrontespizio.RecordCount(), left);
  }
  expectNone("Elimina dell'ultima");

  // New gives the pages a declaration again.
  platform.AnswerInput(Q(kSchool));
  w->miNuovo->trigger();
  expectCurrent(kSchool, "Nuovo dopo l'ultima eliminata");
  CloseWith({TModalResult::Yes});
  EXPECT_TRUE(platform.Exhausted());
}

TEST_F(TClerkIntentTest, TheImportLogSaysThereWasNothingToComputeWithoutAnOkBeforeIt) {
  platform.AnswerInput(Q(kSchool));
  TfmZurMain* w = Start();
  ASSERT_NE(w, nullptr);
  // The payroll keeps its months and loses every movement.
  {
    TZurQuery q(m_db->Connection());
    q.SetSQL(Q("DELETE FROM tregs_registrazioni"));
    q.ExecSQL();
  }
  QStringList log;
  WhenModal([&](QWidget* modal) {
    auto* d = dynamic_cast<TfmZurImport*>(modal);
    ASSERT_NE(d, nullptr);
    d->cbSostituto->setChecked(false);
    d->spAnnoDal->setValue(2024);
    d->SpAnnoAl->setValue(2024);
    d->cbMeseDal->setCurrentIndex(0);
    d->cbMeseAl->setCurrentIndex(11);
    QTest::mouseClick(d->buImporta, Qt::LeftButton);
    log = d->LogLines();
    d->reject();
  });
  w->miImport->trigger();
  ASSERT_GE(log.size(), 7) << log.join(Q("\n")).toStdString();
  EXPECT_EQ(log.first(), Q("Lettura dati sede...OK"));
  EXPECT_EQ(log[1], Q("Calcolo e import dei valori IRAP - Anno: 2024"));
  const QStringList end{Q("Calcolo IRAP ...NESSUN MOVIMENTO"),
                        Q("Non sono presenti o non è stato possibile calcolare i dati IRAP."),
                        Q("Import terminato con successo!"),
                        QString(),
                        Q("ATTENZIONE!"),
                        Q("SI INVITA A CONTROLLARE I DATI IMPORTATI.")};
  EXPECT_EQ(log.mid(log.size() - end.size()), end) << log.join(Q("\n")).toStdString();
  EXPECT_FALSE(log.contains(Q("Calcolo IRAP ...OK")));
  EXPECT_FALSE(log.contains(Q("Import dati IRAP...OK")));
  // Nothing was computed, so nothing was written.
  EXPECT_TRUE(Dati().cdsQuadroIK.IsEmpty());
  EXPECT_TRUE(Dati().cdsQuadroIRVar.IsEmpty());
  EXPECT_TRUE(platform.messages.empty()) << platform.MessageTexts().join(Q(" | ")).toStdString();
  CloseWith({Dati().Modified() ? TModalResult::No : TModalResult::Yes});
}

namespace {

// The test's platform with the desktop's own file dialogs, as the clerk meets
// them.
class TRealFileDialogs : public TUiTestPlatform {
public:
  bool PromptForFileName(QString& fileName, const QString& filter, const QString& defaultExt,
                         const QString& title, const QString& initialDir, bool saveDialog) override {
    return TZurQtPlatform::PromptForFileName(fileName, filter, defaultExt, title, initialDir, saveDialog);
  }
  bool PromptForSaveFileNameCallerConfirms(QString& fileName, const QString& filter,
                                           const QString& defaultExt, const QString& title,
                                           const QString& initialDir) override {
    return TZurQtPlatform::PromptForSaveFileNameCallerConfirms(fileName, filter, defaultExt, title,
                                                               initialDir);
  }
};

// Qt's own message boxes that come up while it lives: their texts, each
// answered Yes.
class TQtBoxes {
public:
  TQtBoxes() {
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->button(QMessageBox::Yes)) return;
      texts << box->text();
      box->button(QMessageBox::Yes)->click();
    });
    m_timer.start(10);
  }
  QStringList texts;

private:
  QTimer m_timer;
};

// Chooses target in the next save dialog; what its overwrite option was.
void ChooseInSaveDialog(const QString& target, bool* dialogAsks) {
  WhenModal([target, dialogAsks](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    *dialogAsks = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
    // selectFile leaves the name box alone while it has the focus, which the
    // dialog gives it as soon as it is active: write the name there too.
    dialog->selectFile(target);
    if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->setText(target);
    static_cast<QDialog*>(dialog)->accept();
  });
}

} // namespace

TEST_F(TClerkIntentTest, AnOverwriteIsAskedOnceInTheProgramsWords) {
  TRealFileDialogs desktop;
  SetPlatform(&desktop);
  struct TRestore {
    ~TRestore() { SetPlatform(nullptr); }
  } restore;
  QTemporaryDir out;
  const QString target = out.filePath(Q("pagine.pdf"));
  {
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("vecchio");
  }

  // The page export asks its own question: the dialog asks none.
  TfmZurPaginePDF export_;
  export_.show();
  export_.edFileName->setText(Root("USR/FR2024/Res/CoordStp/IRAP_mod.pdf"));
  bool dialogAsks = true;
  desktop.AnswerMessage(TModalResult::Yes);
  {
    TQtBoxes boxes;
    ChooseInSaveDialog(target, &dialogAsks);
    EXPECT_EQ(export_.buCopiaClick(), TZurPaginePDF::TResult::Saved);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(Q(" | ")).toStdString();
  }
  EXPECT_FALSE(dialogAsks);
  EXPECT_EQ(desktop.MessageTexts(), (QStringList{Q("Sovrascrivere il file già presente?"),
                                                 Q("Creazione terminata con successo:\n\r") + target}));
  EXPECT_TRUE(printtest::PdfPages(target) > 1);
  export_.close();

  // A save whose caller asks nothing keeps the dialog's question: still once.
  dialogAsks = false;
  QString chosen;
  {
    TQtBoxes boxes;
    ChooseInSaveDialog(target, &dialogAsks);
    EXPECT_TRUE(Platform().PromptForFileName(chosen, Q("Adobe Acrobat (*.pdf)|*.pdf"), Q("pdf"),
                                             Q("Salva..."), QString(), true));
    EXPECT_EQ(boxes.texts.size(), 1) << boxes.texts.join(Q(" | ")).toStdString();
  }
  EXPECT_TRUE(dialogAsks);
  EXPECT_EQ(QFileInfo(chosen).canonicalFilePath(), QFileInfo(target).canonicalFilePath());
  EXPECT_TRUE(desktop.Exhausted());
}
