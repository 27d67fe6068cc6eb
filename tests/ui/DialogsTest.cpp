// The working dialogs driven as a clerk or a developer drives them, from the
// main window's menus on a demo database: the import, the page export and
// the developer menu's layout tools.
#include "db/FamilySchema.h"
#include "db/ZurQuery.h"
#include "declaration/ZurCatalogue.h"
#include "declaration/ZurDeclarationJson.h"
#include "declaration/zurMDati.h"
#include "platform/zurUGlobal.h"
#include "print/PrintTestSupport.h"
#include "support/DeclarationFixture.h"
#include "support/TestDatabase.h"
#include "ui/UiTestSupport.h"
#include "ui/zurFFileTelematico.h"
#include "ui/zurFFrames.h"
#include "ui/zurFImport.h"
#include "ui/zurFMain.h"
#include "ui/zurFMainForm.h"
#include "ui/zurFPaginePDF.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <set>

namespace {

// Turns UTF-8 literals into QString, so texts with accents such as "è" compare equal to what the
// widgets and messages hold.
QString Q(const char* text) {
  return QString::fromUtf8(text);
}

// Typed as the answer to the start-up input prompt. It comes back later as the supplier code
// proposed when nothing better is set.
const char* kSchool = "97123450583";

// Yields an empty array when the file cannot be opened, so a missing file compares as empty bytes
// instead of stopping the test here.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncates any earlier content. A failed open records a fatal failure but returns only from this
// helper, and the calling test goes on.
void Write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// The test platform with a hand inside the work: whatever the test puts in
// onProcessMessages runs each time a long operation lets the window repaint.
class TDialogPlatform : public TUiTestPlatform {
public:
  // Set by a test to look inside a running operation. Clearing it to nullptr turns the hook off.
  std::function<void()> onProcessMessages;
  // The base processing runs first, so the hook sees the window after it has had its chance to
  // repaint. The hook then runs once per call.
  void ProcessMessages() override {
    TUiTestPlatform::ProcessMessages();
    if (onProcessMessages) onProcessMessages();
  }
};

// Counts the paint events a widget receives while the import runs.
class TPaintCounter : public QObject {
public:
  // Keeps a reference to the dialog, so the counter must not outlive it; in the test it is a local
  // inside the drive lambda.
  explicit TPaintCounter(const TfmZurImport& dialog) : m_dialog(dialog) {}
  int paints = 0;
  // Counts a paint only while Running() is true, so paints before or after the import are ignored.
  // The event is always passed on, so the viewport still paints.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint && m_dialog.Running()) ++paints;
    return QObject::eventFilter(o, e);
  }

private:
  const TfmZurImport& m_dialog;
};

class TDialogsTest : public ::testing::Test {
protected:
  // The resources are copied into a temporary root so files the tests create there (the dev flag,
  // the checker result) never touch the source tree. The previous root is kept for TearDown. The
  // database is a fresh SQLite one with the schema created on it.
  void SetUp() override {
    m_savedRoot = zur::RootDir();
    zurtest::CopyTree(Q(ZUR_SOURCE_DIR "/resources"), m_root.path());
    m_db = std::make_unique<zurtest::TTestDatabase>("sqlite");
    TFamilySchema::Create(m_db->Connection(), true, TZurCatalogue::WriteStructureRows);
  }
  // The main form is destroyed explicitly before the saved root directory is set back, so nothing
  // of it runs against the restored root.
  void TearDown() override {
    m_host.reset();
    zur::SetRootDir(m_savedRoot);
  }

  // Paths under the copied resource tree.
  QString Root(const char* rel) const { return m_root.filePath(Q(rel)); }
  // Paths under a second, initially empty directory, so a test can list exactly which files it
  // wrote.
  QString Out(const char* name) const { return m_out.filePath(Q(name)); }

  // Start-up on the demo database with a new declaration of the school.
  TfmZurMain* Start(bool developer = false) {
    // In developer mode an empty file ETC/ZUR/dev is placed under the root; the developer-menu
    // test relies on it by asserting mnDev is visible.
    if (developer) {
      QDir().mkpath(Root("ETC/ZUR"));
      Write(Root("ETC/ZUR/dev"), {});
    }
    // Queued before StartUp, which asks for the school code of the new declaration.
    platform.AnswerInput(Q(kSchool));
    TZurApplication::TOptions o;
    o.rootDir = m_root.path();
    o.databaseUrl = m_db->Url();
    o.executableName = Q("zur24");
    o.version = Q(ZUR_VERSION);
    // m_host owns the main form; the platform is passed by pointer and must outlive it.
    m_host = std::make_unique<TfmZurMainForm>(o, &platform);
    TfmZurMain* w = m_host->StartUp();
    // Only when start-up produced a window: a short wait lets queued events settle. Then Clear
    // drops the start-up messages, so every test counts only its own.
    if (w) QTest::qWait(150);
    platform.Clear();
    return w;
  }
  // Reaches the data module through m_host, so it is valid only after Start has succeeded.
  TdmZurDati& Dati() { return m_host->Application()->Dati(); }

  // Opens a modal dialog with trigger and drives it with drive; the dialog
  // is closed afterwards whatever drive asserted.
  template <class TDialog>
  void Drive(const std::function<void()>& trigger, const std::function<void(TDialog&)>& drive) {
    // Stays false when the modal that opens is not a TDialog; the expectation after trigger then
    // reports that the expected window never appeared.
    bool driven = false;
    // The callback gets the modal widget; drive runs only when the cast to the expected dialog
    // class succeeds.
    WhenModal([&](QWidget* modal) {
      auto* dlg = dynamic_cast<TDialog*>(modal);
      if (dlg) {
        drive(*dlg);
        driven = true;
      }
      // Rejects the dialog only if it is still the active modal widget. A dialog that drive
      // already closed (Esci, a successful run) is not closed a second time.
      if (QApplication::activeModalWidget() == modal) qobject_cast<QDialog*>(modal)->done(QDialog::Rejected);
    });
    trigger();
    EXPECT_TRUE(driven) << "la finestra attesa non si è aperta";
  }

  // Captions are compared with every '&' removed on both sides, so "&Salva" matches "Salva".
  // Submenus are searched depth-first, and the first match wins.
  static QAction* Find(QMenu* menu, const QString& caption) {
    for (QAction* a : menu->actions()) {
      if (QString(a->text()).remove(QLatin1Char('&')) == QString(caption).remove(QLatin1Char('&'))) return a;
      if (a->menu())
        if (QAction* sub = Find(a->menu(), caption)) return sub;
    }
    return nullptr;
  }
  // Reports a non-fatal failure that names the missing caption, and returns nullptr.
  static QAction* Item(QMenu* menu, const QString& caption) {
    QAction* a = Find(menu, caption);
    if (!a) ADD_FAILURE() << "voce di menu assente: " << caption.toStdString();
    return a;
  }

  // Declared before m_host, so under reverse destruction order the platform outlives the form that
  // points to it.
  TDialogPlatform platform;
  QTemporaryDir m_root;
  QTemporaryDir m_out;
  QString m_savedRoot;
  std::unique_ptr<zurtest::TTestDatabase> m_db;
  std::unique_ptr<TfmZurMainForm> m_host;
};

// The six log lines the IRAP calculation writes for each month; a whole-year run repeats them
// twelve times.
QStringList MonthLines() {
  return {
      Q("Calcolo fondamentali..."),         Q("Calcolo accessori cococo..."),    Q("Calcolo autonomi..."),
      Q("Calcolo accessori dipendenti..."), Q("Calcolo fondamentali cococo..."), Q("Calcolo ritenuta...")};
}

// The four lines that end a successful import, including an empty line in the middle.
QStringList ClosingLines() {
  return {Q("Import terminato con successo!"), QString(), Q("ATTENZIONE!"),
          Q("SI INVITA A CONTROLLARE I DATI IMPORTATI.")};
}

} // namespace

TEST_F(TDialogsTest, ImportChecksThePeriodClampsTheYearsAndLogsLineByLine) {
  TfmZurMain* w = Start();
  ASSERT_NE(w, nullptr);
  const int calendarYear = QDate::currentDate().year();
  // The base year is 2025 once the calendar year is past 2025, otherwise 2024. For example, in
  // 2026 the spin boxes allow 2024..2025 and start at 2025.
  const int base = calendarYear > 2025 ? 2025 : 2024;

  Drive<TfmZurImport>(
      [&] { w->miImport->trigger(); },
      [&](TfmZurImport& d) {
        EXPECT_EQ(d.windowTitle(), Q("Importazione dati dichiarazione"));
        EXPECT_TRUE(d.cbSostituto->isChecked());
        EXPECT_TRUE(d.cbIRAP->isChecked());
        EXPECT_TRUE(d.buImporta->isDefault());
        EXPECT_TRUE(d.meLog->isReadOnly());
        // QFontInfo reports on the font actually resolved, not only on the family requested.
        EXPECT_TRUE(QFontInfo(d.meLog->font()).fixedPitch());
        // Tab reads the period line by line: from year, month, to year, month.
        QApplication::setActiveWindow(&d);
        d.cbIRAP->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return d.cbIRAP->hasFocus(); }));
        // Each Tab must land on the next widget in this order; a failure names the expected widget
        // by its accessible name.
        for (QWidget* next : std::initializer_list<QWidget*>{d.spAnnoDal, d.cbMeseDal, d.SpAnnoAl, d.cbMeseAl}) {
          QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
          EXPECT_EQ(QApplication::focusWidget(), next) << next->accessibleName().toStdString();
        }

        // The years: the base year and the one before, nothing else, whatever
        // sets them; typed or moved with the arrows.
        for (QSpinBox* s : {d.spAnnoDal, d.SpAnnoAl}) {
          EXPECT_EQ(s->minimum(), base - 1);
          EXPECT_EQ(s->maximum(), base);
          EXPECT_EQ(s->value(), base);
          // Beyond the maximum, setValue clamps: base+7 becomes base.
          s->setValue(base + 7);
          EXPECT_EQ(s->value(), base);
          // Below the minimum: 1990 becomes base-1.
          s->setValue(1990);
          EXPECT_EQ(s->value(), base - 1);
          // Down at the minimum stays at base-1; the spin box does not wrap.
          QTest::keyClick(s, Qt::Key_Down);
          EXPECT_EQ(s->value(), base - 1);
          QTest::keyClick(s, Qt::Key_Up);
          EXPECT_EQ(s->value(), base);
          s->selectAll();
          QTest::keyClicks(s, QString::number(base - 1));
          EXPECT_EQ(s->value(), base - 1);
          // A year outside the range cannot be typed.
          s->selectAll();
          // Typing "1990" is refused keystroke by keystroke, and Tab leaves the earlier value
          // base-1.
          QTest::keyClicks(s, Q("1990"));
          QTest::keyClick(s, Qt::Key_Tab);
          EXPECT_EQ(s->value(), base - 1);
          // Reset to base so the next spin box and the later steps start from the default.
          s->setValue(base);
        }
        // The months from the database, the whole year proposed (to August after 2025).
        ASSERT_EQ(d.cbMeseDal->count(), 12);
        // Both combos must hold the twelve months read from the database.
        ASSERT_EQ(d.cbMeseAl->count(), 12);
        EXPECT_EQ(d.cbMeseDal->itemText(0), Q("Gennaio"));
        EXPECT_EQ(d.cbMeseAl->itemText(11), Q("Dicembre"));
        EXPECT_EQ(d.cbMeseDal->currentIndex(), 0);
        // Index 7 is August, proposed as the end month when the calendar year is past 2025;
        // otherwise it is 11, December.
        EXPECT_EQ(d.cbMeseAl->currentIndex(), calendarYear > 2025 ? 7 : 11);

        // March to February of one year: refused before anything happens.
        d.spAnnoDal->setValue(2024);
        d.SpAnnoAl->setValue(2024);
        d.cbMeseDal->setCurrentIndex(2);
        d.cbMeseAl->setCurrentIndex(1);
        QTest::mouseClick(d.buImporta, Qt::LeftButton);
        // Exactly one error message, an empty log and a still-visible dialog together show that
        // the run never started.
        ASSERT_EQ(platform.messages.size(), 1u);
        EXPECT_EQ(platform.messages[0].text, Q("Il periodo scelto non è valido."));
        EXPECT_EQ(platform.messages[0].type, TMsgDlgType::Error);
        EXPECT_TRUE(d.LogLines().isEmpty());
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(d.buImporta->isDefault());

        // Without the IRAP import the period is not checked: the withholding
        // agent's data alone.
        platform.Clear();
        // With IRAP unchecked, the same invalid period raises no message: only the seat data and
        // the agent's data are imported.
        d.cbIRAP->setChecked(false);
        QTest::mouseClick(d.buImporta, Qt::LeftButton);
        EXPECT_TRUE(platform.messages.empty()) << platform.MessageTexts().join(Q(" | ")).toStdString();
        EXPECT_EQ(d.LogLines(), QStringList({Q("Lettura dati sede...OK"), Q("Import dati sostituto...OK")})
                                    << ClosingLines());
        // These values come from the demo database. The frame's editor must show them too, without
        // the test refreshing it.
        EXPECT_EQ(Dati().cdsFrontespizio.FieldByName(Q("SIRAPSTATO")).AsString(), Q("1"));
        EXPECT_EQ(Dati().cdsFrontespizio.FieldByName(Q("SIRAPCOMUNESL")).AsString(), Q("ROMA"));
        // Control looks up the frame's editor by field name; qobject_cast yields null if that
        // editor is not a QLineEdit.
        auto* comune = qobject_cast<QLineEdit*>(w->frZurFrontespizio1->Control(Q("SIRAPCOMUNESL")));
        ASSERT_NE(comune, nullptr);
        EXPECT_EQ(comune->text(), Q("ROMA")) << "il frontespizio mostra i dati importati";
        // After a completed run, the default button moves from Importa to Esci.
        EXPECT_TRUE(d.buEsci->isDefault());
        EXPECT_FALSE(d.buImporta->isDefault());

        // The whole year 2024. While it runs, the log grows a line at a time and
        // the window repaints; a second press, "Esci" and Escape change nothing.
        platform.Clear();
        d.cbIRAP->setChecked(true);
        d.cbMeseDal->setCurrentIndex(0);
        d.cbMeseAl->setCurrentIndex(11);
        // Each ProcessMessages records the current log length. Many distinct sizes (at least 75)
        // prove that the log grows a line at a time and is not filled at the end.
        std::set<qsizetype> sizes;
        bool pressed = false;
        TPaintCounter painted(d);
        d.meLog->viewport()->installEventFilter(&painted);
        platform.onProcessMessages = [&] {
          sizes.insert(d.LogLines().size());
          // Once only, after more than 20 lines, the test presses Importa, Esci and Escape during
          // the run. The dialog must stay visible, and the exact final log below proves that no
          // second run was started.
          if (!pressed && d.LogLines().size() > 20) {
            pressed = true;
            EXPECT_TRUE(d.Running());
            QTest::mouseClick(d.buImporta, Qt::LeftButton);
            QTest::mouseClick(d.buEsci, Qt::LeftButton);
            QTest::keyClick(&d, Qt::Key_Escape);
            EXPECT_TRUE(d.isVisible());
          }
        };
        // The data of the agent are there from the run before: the question.
        platform.AnswerMessage(TModalResult::Yes);
        QTest::mouseClick(d.buImporta, Qt::LeftButton);
        // The hook is cleared at once, so later steps no longer record sizes.
        platform.onProcessMessages = nullptr;
        d.meLog->viewport()->removeEventFilter(&painted);
        EXPECT_TRUE(pressed);
        EXPECT_GE(sizes.size(), 75u) << "il log deve crescere riga per riga";
        EXPECT_GE(painted.paints, 1) << "la finestra deve ridisegnarsi durante l'import";
        // The expected log for 2024: 3 opening lines, 12×6 month lines, 2 IRAP lines and 4 closing
        // lines, 81 in all.
        QStringList expected{Q("Lettura dati sede...OK"), Q("Import dati sostituto...OK"),
                             Q("Calcolo e import dei valori IRAP - Anno: 2024")};
        for (int m = 0; m < 12; ++m)
          expected << MonthLines();
        expected << Q("Calcolo IRAP ...OK") << Q("Import dati IRAP...OK") << ClosingLines();
        EXPECT_EQ(d.LogLines(), expected);
        ASSERT_EQ(platform.messages.size(), 1u);
        // The confirmation text must match exactly, including its "\r\r\n" sequence.
        EXPECT_EQ(platform.messages[0].text, Q("Sono già presenti i dati del sostituto, l'import li "
                                               "sovrascriverà.\r\r\nConfermi la sostituzione dei dati?"));
        // The IK value must be positive, and it must equal the tax base written into the regional
        // row.
        const Currency base5 = Dati().cdsQuadroIK.FieldByName(Q("FIKVALIRAP5")).AsCurrency();
        EXPECT_GT(base5, Currency());
        EXPECT_EQ(Dati().cdsQuadroIRVar.FieldByName(Q("FIRBASEIMP")).AsCurrency(), base5);
        EXPECT_TRUE(d.buEsci->isDefault());
        EXPECT_EQ(d.focusWidget(), d.buEsci);

        // Across two years the check does not apply: December to January.
        platform.Clear();
        // No to the overwrite question this time; the IRAP lines must still appear in the log
        // checked below.
        platform.AnswerMessage(TModalResult::No);
        // December of base-1 to January of base: the same-year order check does not apply. The log
        // shows one line per year, base-1 for months 12..12 and base for months 1..1.
        d.spAnnoDal->setValue(base - 1);
        d.cbMeseDal->setCurrentIndex(11);
        d.SpAnnoAl->setValue(base);
        d.cbMeseAl->setCurrentIndex(0);
        QTest::mouseClick(d.buImporta, Qt::LeftButton);
        const QStringList log = d.LogLines();
        EXPECT_TRUE(log.contains(
            Q("Calcolo e import dei valori IRAP - Anno: %1, dal mese 12 al mese 12").arg(base - 1)))
            << log.join(Q("\n")).toStdString();
        EXPECT_TRUE(
            log.contains(Q("Calcolo e import dei valori IRAP - Anno: %1, dal mese 1 al mese 1").arg(base)))
            << log.join(Q("\n")).toStdString();

        // A run that fails half-way (the payroll is gone): the clerk reads the
        // error, the window stays, the log shows how far it got.
        platform.Clear();
        {
          // Renaming the registrations table makes the run fail part-way. The braces finish the
          // query before the import starts.
          TZurQuery q(m_db->Connection());
          q.SetSQL(Q("ALTER TABLE tregs_registrazioni RENAME TO tregs_altrove"));
          q.ExecSQL();
        }
        d.spAnnoDal->setValue(2024);
        d.SpAnnoAl->setValue(2024);
        d.cbMeseDal->setCurrentIndex(0);
        d.cbMeseAl->setCurrentIndex(11);
        // With the agent's import off, no overwrite question is asked, so the single message
        // expected is the error.
        d.cbSostituto->setChecked(false);
        QTest::mouseClick(d.buImporta, Qt::LeftButton);
        ASSERT_EQ(platform.messages.size(), 1u);
        EXPECT_EQ(platform.messages[0].type, TMsgDlgType::Error);
        EXPECT_TRUE(platform.messages[0].text.contains(Q("tregs_registrazioni"), Qt::CaseInsensitive))
            << platform.messages[0].text.toStdString();
        EXPECT_TRUE(d.isVisible());
        EXPECT_FALSE(d.Running());
        // value(0) returns an empty string on an empty log, so this comparison fails instead of
        // going out of range.
        EXPECT_EQ(d.LogLines().value(0), Q("Lettura dati sede...OK"));
        EXPECT_FALSE(d.LogLines().contains(ClosingLines().first()));
        // The wait cursor must be restored even when the run ends with an error.
        EXPECT_FALSE(QApplication::overrideCursor()) << "la clessidra resta dopo l'errore";

        // "Esci" closes the window.
        QTest::mouseClick(d.buEsci, Qt::LeftButton);
        EXPECT_FALSE(d.isVisible());
      });
  EXPECT_TRUE(platform.Exhausted());

  // The imported regional row, shown by its frame, is saved with the rest.
  platform.Clear();
  // Saving writes the imported regional row along with the rest: afterwards nothing is modified
  // and one row remains.
  w->miSalva->trigger();
  EXPECT_FALSE(Dati().Modified());
  EXPECT_EQ(Dati().cdsQuadroIRVar.RecordCount(), 1);
}

TEST_F(TDialogsTest, PageExportCopiesTheTypedListAndAsksBeforeOverwriting) {
  // Developer mode, so the developer menu with the page export exists.
  TfmZurMain* w = Start(true);
  ASSERT_NE(w, nullptr);
  // The model in the copied tree is both the source chosen here and the reference for the page
  // count after a full copy.
  const QString model = Root("USR/FR2024/Res/CoordStp/IRAP_mod.pdf");
  Drive<TfmZurPaginePDF>(
      [&] { Item(w->mnDev, Q("Esporta pagine da PDF"))->trigger(); },
      [&](TfmZurPaginePDF& d) {
        EXPECT_EQ(d.windowTitle(), Q("Copia pagine PDF"));
        EXPECT_TRUE(d.raTutteLePagine->isChecked());
        EXPECT_TRUE(d.buCopia->isDefault());
        EXPECT_EQ(d.laEsempio->text(), Q("(1-5,6,7,8-15)"));

        // Browsing: cancelled keeps the path; chosen puts it in; "Copia" gets the focus.
        const QString start = d.edFileName->text();
        // An empty answer stands for a cancelled file dialog; the path already in the field must
        // stay as it was.
        platform.AnswerFile(QString());
        QTest::mouseClick(d.buSfoglia, Qt::LeftButton);
        EXPECT_EQ(d.edFileName->text(), start);
        platform.AnswerFile(model);
        QTest::mouseClick(d.buSfoglia, Qt::LeftButton);
        EXPECT_EQ(d.edFileName->text(), model);
        // The dialog's own focus, whether or not the offscreen platform has made it active yet.
        EXPECT_EQ(d.focusWidget(), d.buCopia);
        // Each file dialog is recorded as "kind: title", so the two Sfoglia presses give two
        // identical entries.
        EXPECT_EQ(platform.fileDialogs,
                  QStringList({Q("Apri: Apri file di origine"), Q("Apri: Apri file di origine")}));

        // Typing the list chooses "Personalizzate"; Enter copies (the default button).
        QTest::keyClicks(d.edPersonalizza, Q("23,22"));
        EXPECT_TRUE(d.raPersonalizzate->isChecked());
        EXPECT_FALSE(d.raTutteLePagine->isChecked());
        platform.Clear();
        // Answered without an extension; the success message and the file both carry ".pdf"
        // appended.
        platform.AnswerFile(Out("due"));
        // Return in the line edit activates the default button Copia.
        QTest::keyClick(d.edPersonalizza, Qt::Key_Return);
        EXPECT_EQ(platform.fileDialogs, QStringList{Q("Salva: Salva...")});
        EXPECT_EQ(platform.MessageTexts(),
                  QStringList{Q("Creazione terminata con successo:\n\r") + Out("due.pdf")});
        // The copy keeps the typed order: "23,22" gives page 23 first, then page 22.
        ASSERT_EQ(printtest::PdfPages(Out("due.pdf")), 2);
        EXPECT_TRUE(printtest::PdfText(Out("due.pdf"), 1).contains(Q("pagina 23")));
        EXPECT_TRUE(printtest::PdfText(Out("due.pdf"), 2).contains(Q("pagina 22")));

        // A list the engine refuses: the message, no save dialog; the clerk corrects it.
        platform.Clear();
        d.edPersonalizza->clear();
        // A descending range such as "3-1" is refused: the error message appears, no save dialog
        // opens, and the dialog stays for a correction.
        QTest::keyClicks(d.edPersonalizza, Q("3-1"));
        QTest::mouseClick(d.buCopia, Qt::LeftButton);
        EXPECT_EQ(
            platform.MessageTexts(),
            QStringList{Q("Errore durante la copia delle pagine, provare a cambiare le pagine selezionate "
                          "selezionati")});
        EXPECT_TRUE(platform.fileDialogs.isEmpty());
        EXPECT_TRUE(d.isVisible());

        // Onto the existing file: No leaves it as it was and says nothing more.
        platform.Clear();
        // Back to all pages for the overwrite cases.
        d.raTutteLePagine->setChecked(true);
        const QByteArray before = ReadAll(Out("due.pdf"));
        platform.AnswerFile(Out("due.pdf"));
        // No to the overwrite question: the file's bytes must be identical to what was read
        // before.
        platform.AnswerMessage(TModalResult::No);
        QTest::mouseClick(d.buCopia, Qt::LeftButton);
        EXPECT_EQ(platform.MessageTexts(), QStringList{Q("Sovrascrivere il file già presente?")});
        EXPECT_EQ(ReadAll(Out("due.pdf")), before);
        // Yes replaces it with every page.
        platform.Clear();
        platform.AnswerFile(Out("due.pdf"));
        platform.AnswerMessage(TModalResult::Yes);
        QTest::mouseClick(d.buCopia, Qt::LeftButton);
        EXPECT_EQ(platform.MessageTexts(),
                  (QStringList{Q("Sovrascrivere il file già presente?"),
                               Q("Creazione terminata con successo:\n\r") + Out("due.pdf")}));
        // Yes replaces the file with every page, so its page count equals the model's.
        EXPECT_EQ(printtest::PdfPages(Out("due.pdf")), printtest::PdfPages(model));

        // No file at the path: nothing at all.
        platform.Clear();
        // With a source path that does not exist, Copia shows neither a message nor a file dialog.
        d.edFileName->setText(Out("manca.pdf"));
        QTest::mouseClick(d.buCopia, Qt::LeftButton);
        EXPECT_TRUE(platform.messages.empty());
        EXPECT_TRUE(platform.fileDialogs.isEmpty());

        QTest::mouseClick(d.buChiudi, Qt::LeftButton);
        EXPECT_FALSE(d.isVisible());
      });
  EXPECT_TRUE(platform.Exhausted());
}

TEST_F(TDialogsTest, DeveloperMenuWritesOnlyTheFilesChosen) {
  TfmZurMain* w = Start(true);
  ASSERT_NE(w, nullptr);
  // The menu is visible only because Start(true) created the dev file.
  ASSERT_TRUE(w->mnDev->menuAction()->isVisible());

  // The record layout: the example line and a description with "è" and an
  // apostrophe, then a number line without its pieces.
  Write(Out("recordA.txt"), Q("12 Codice del fornitore 2 16 AN\n"
                              "13 Attività d'impresa è 18 2 NU\r\n"
                              "\n"
                              "Filler spazio libero AN\n")
                                .toUtf8());
  // Answers are taken in order: the first for the open dialog, the second for the save dialog.
  platform.AnswerFile(Out("recordA.txt"));
  platform.AnswerFile(Out("recordA.xml"));
  Item(w->mnDev, Q("RecordA"))->trigger();
  EXPECT_EQ(platform.fileDialogs, QStringList({Q("Apri: Apri la descrizione del record A"),
                                               Q("Salva: Salva XML per file telematico")}));
  EXPECT_TRUE(platform.messages.empty()) << platform.MessageTexts().join(Q(" | ")).toStdString();
  const QString tail =
      Q(" Info = \"XX\"   Fixed = \"\"                 Cds = \"\"                       Field= \"\" /> ");
  // Builds one expected Field line: each quoted value is padded with leftJustified to 10, 70, 6
  // and 5 characters, and the description's closing quote comes after its padding. For example,
  // "\"Codice del fornitore" is 21 characters, padded with 49 spaces to 70, as the check below
  // spells out.
  const auto field = [&](const char* number, const char* description, const char* width, const char* format) {
    return Q("    <Field Number = ") + (Q("\"") + Q(number) + Q("\"")).leftJustified(10) +
           Q(" Description = ") + (Q("\"") + Q(description)).leftJustified(70) + Q("\" Width = ") +
           (Q("\"") + Q(width) + Q("\"")).leftJustified(6) + Q(" Format = ") +
           (Q("\"") + Q(format) + Q("\"")).leftJustified(5) + tail;
  };
  // The text is split on "\n", so the trailing newline gives a final empty element. The accents
  // and the apostrophe of the second description come out as plain letters and a space.
  EXPECT_EQ(QString::fromUtf8(ReadAll(Out("recordA.xml"))).split(Q("\n")),
            QStringList({Q("<?xml version= \"1.0\" ?>"), Q("<FileTel>"), Q(" <Record type = \"A\" >"),
                         Q("  <Section Text = \"Intestazione record...\" CDS = \"\" Repeat = \"\" >"),
                         field("12", "Codice del fornitore", "16", "AN"),
                         field("13", "Attivita d impresa e", "2", "NU"),
                         field("Filler", "spazio libero", "16", "AN"), Q("  </Section>"), Q(" </Record>"),
                         Q("</FileTel>"), QString()}));
  // The exact text of the example line, character by character.
  EXPECT_EQ(field("12", "Codice del fornitore", "16", "AN"),
            Q("    <Field Number = \"12\"       Description = \"Codice del fornitore") +
                QString(49, QLatin1Char(' ')) + Q("\" Width = \"16\"   Format = \"AN\" ") + tail);

  // A bad line: the error names it, what came before is still offered.
  platform.Clear();
  // The second line "7 X" lacks its pieces. The error message names 7, the number at the start of
  // that line, although it is the file's second line.
  Write(Out("recordB.txt"), "1 Tipo record 1 1 AN\n7 X\n8 Dopo 1 1 AN\n");
  platform.AnswerFile(Out("recordB.txt"));
  platform.AnswerFile(Out("recordB.xml"));
  Item(w->mnDev, Q("RecordB"))->trigger();
  EXPECT_EQ(platform.MessageTexts(), QStringList{Q("Errore nella riga 7 si prega di controllare")});
  // The output keeps only the field read before the bad line, followed directly by the closing
  // FileTel tag; the line after it is not written.
  EXPECT_EQ(QString::fromUtf8(ReadAll(Out("recordB.xml"))).split(Q("\n")),
            QStringList({Q("<?xml version= \"1.0\" ?>"), Q("<FileTel>"), Q(" <Record type = \"B\" >"),
                         Q("  <Section Text = \"Intestazione record...\" CDS = \"\" Repeat = \"\" >"),
                         field("1", "Tipo record", "1", "AN"), Q("</FileTel>"), QString()}));

  // "Tutti i record": A then B, each with its dialogs. A cancelled dialog
  // writes nothing and says so; an input that cannot be read says why.
  platform.Clear();
  // For "Tutti i record", the first answer cancels record A's open dialog. The second points
  // record B at a directory, created just below before the menu item runs.
  platform.AnswerFile(QString());
  platform.AnswerFile(Out("cartella-non-file"));
  QDir().mkpath(Out("cartella-non-file"));
  Item(w->mnDev, Q("Tutti i record"))->trigger();
  EXPECT_EQ(platform.fileDialogs, QStringList({Q("Apri: Apri la descrizione del record A"),
                                               Q("Apri: Apri la descrizione del record B")}));
  // Two messages in order: the cancellation for A, then the read error for B, which names the path
  // and says that nothing was written.
  ASSERT_EQ(platform.messages.size(), 2u);
  EXPECT_EQ(platform.messages[0].text, Q("Operazione annullata: nessun file è stato scritto."));
  EXPECT_EQ(platform.messages[1].type, TMsgDlgType::Error);
  EXPECT_TRUE(
      platform.messages[1].text.startsWith(Q("Impossibile leggere il file \"") + Out("cartella-non-file")))
      << platform.messages[1].text.toStdString();
  EXPECT_TRUE(platform.messages[1].text.endsWith(Q("Nessun file è stato scritto.")));

  // The old print layout: the kept tags, trimmed; the save cancelled writes nothing.
  platform.Clear();
  // The old layout: the output keeps the Frontespizio, Section, Edit and PrintRect tags with their
  // indentation trimmed. The xml declaration, the Stampe wrapper and Other are dropped.
  Write(Out("vecchio.xml"), "<?xml version=\"1.0\"?>\n<Stampe>\n  <Frontespizio>\n    <Section Name=\"A\">\n"
                            "      <Edit Field=\"X\"/>\n      <Other/>\n      <PrintRect L=\"1\"/>\n"
                            "    </Section>\n  </Frontespizio>\n</Stampe>\n");
  platform.AnswerFile(Out("vecchio.xml"));
  platform.AnswerFile(Out("nuovo.xml"));
  Item(w->mnDev, Q("Carica l'XML delle stampe da IRAP 2004"))->trigger();
  EXPECT_EQ(QString::fromUtf8(ReadAll(Out("nuovo.xml"))),
            Q("<Frontespizio>\n<Section Name=\"A\">\n<Edit Field=\"X\"/>\n<PrintRect L=\"1\"/>\n</Section>\n"
              "</Frontespizio>\n"));
  // Second run: the open dialog is answered and the save dialog is cancelled, which gives only the
  // cancellation message.
  platform.AnswerFile(Out("vecchio.xml"));
  platform.AnswerFile(QString());
  Item(w->mnDev, Q("Carica l'XML delle stampe da IRAP 2004"))->trigger();
  EXPECT_EQ(platform.MessageTexts(), QStringList{Q("Operazione annullata: nessun file è stato scritto.")});

  // The print template: cancelled at the model, told so, nothing written.
  platform.Clear();
  // The template with the model's open dialog cancelled: only that one dialog and the cancellation
  // message.
  platform.AnswerFile(QString());
  Item(w->mnDev, Q("Crea \"template.pdf\" per le stampe"))->trigger();
  EXPECT_EQ(platform.fileDialogs, QStringList{Q("Apri: Apri PDF ministeriale IRAP")});
  EXPECT_EQ(platform.MessageTexts(), QStringList{Q("Operazione annullata: nessun file è stato scritto.")});
  // Chosen: pages 22 and 23 of the model.
  platform.Clear();
  // Model and output chosen: the template holds two pages, the first being page 22. The result is
  // then opened once through the platform.
  platform.AnswerFile(Root("USR/FR2024/Res/CoordStp/IRAP_mod.pdf"));
  platform.AnswerFile(Out("template.pdf"));
  Item(w->mnDev, Q("Crea \"template.pdf\" per le stampe"))->trigger();
  EXPECT_TRUE(platform.messages.empty()) << platform.MessageTexts().join(Q(" | ")).toStdString();
  ASSERT_EQ(printtest::PdfPages(Out("template.pdf")), 2);
  EXPECT_TRUE(printtest::PdfText(Out("template.pdf"), 1).contains(Q("pagina 22")));
  EXPECT_EQ(platform.opened, QStringList{Out("template.pdf")});

  // Listing the output folder proves that only the chosen outputs were written; the .txt and
  // vecchio.xml files are the inputs the test wrote itself.
  const QStringList written = QDir(m_out.path()).entryList(QDir::Files, QDir::Name);
  EXPECT_EQ(written, QStringList({Q("nuovo.xml"), Q("recordA.txt"), Q("recordA.xml"), Q("recordB.txt"),
                                  Q("recordB.xml"), Q("template.pdf"), Q("vecchio.xml")}));
  EXPECT_TRUE(platform.Exhausted());
}

namespace {

// A declaration whose checks pass, quadro IK only and boxes that agree: the
// telematic file is written without questions.
constexpr const char* kPassingDeclaration = R"({"cdsFrontespizio": {
  "DIRAPPERIODOIMPOSTADAL": "2024-01-01", "DIRAPPERIODOIMPOSTAAL": "2024-12-31", "LIRAPSESSO": "M",
  "SIRAPCODCARICA": "1", "SIRAPCODFISRAPFIRMATARIO": "RSSMRA70A01H501S", "SIRAPNATURAGIURIDICA": "51",
  "SIRAPSITUAZIONE": "1", "SIRAPSTATO": "1", "SIRAPCOGNOME": "Rossi", "SIRAPNOME": "Mario",
  "DIRAPDATANASCITA": "1970-01-01", "SIRAPCOMUNENASCITA": "Roma", "SIRAPPROVINCIANASCITA": "RM",
  "SIRAPDENOM": "Istituto Betulle", "LIRAPIK": "1", "LIRAPIR": "0", "LIRAPIS": "0"},
 "cdsQuadroIK": {"FIKVALIRAP1": 1200, "FIKVALIRAP5": 1200, "FIKAMMONTARE27": 1200, "FIKBASEIMP37": 1200}})";

} // namespace

TEST_F(TDialogsTest, TelematicFileProposesTheSupplierChecksTheMandatoryDataAndRuns) {
  TfmZurMain* w = Start();
  ASSERT_NE(w, nullptr);
  // Loads the passing declaration into the data module opened at start-up.
  SetDeclarationJson(Dati(), ParseDeclarationJson(kPassingDeclaration, Q("test")));
  TClientDataSet& f = Dati().cdsFrontespizio;
  const auto field = [&](const char* name) { return f.FieldByName(Q(name)).AsString(); };
  // Each change is edited and posted at once, so the dataset never stays in Edit state between
  // steps.
  const auto set = [&](const char* name, const QString& value) {
    f.Edit();
    f.FieldByName(Q(name)).SetAsString(value);
    f.Post();
  };
  // putChecker places a placeholder result where the dialog's checker output goes, so the test can
  // see whether a run removes it.
  const QString checker = Root("USR/FR2024/Res/Dich/IRAP2025_logSchema.xml");
  const auto putChecker = [&] {
    QDir().mkpath(QFileInfo(checker).absolutePath());
    Write(checker, "<esito/>");
  };
  // The exact text of the mandatory-data error, including its "\n\r".
  const QString mandatory = Q("I dati : \"Tipo fornitore\" e  \"codice fiscale fornitore\" sono campi "
                              "obbligatori.\n\rImpossibile creare il file telematico");

  // The supplier proposed on show: the intermediary first, then the
  // taxpayer, then the signatory; a supplier already there stays.
  TdmZurFileTelIRAP modulo(Dati());
  // Builds and shows a dialog on the current data and lets events run. The edits must mirror the
  // frontespizio, whose supplier code is returned so that the proposal is seen stored in the
  // dataset.
  const auto proposed = [&] {
    TfmZurFileTelematico d(modulo, Dati(), w);
    d.show();
    QApplication::processEvents();
    EXPECT_EQ(d.deCodFiscaleFornitore->text(), field("SIRAPCODFISFORNITORE"));
    EXPECT_EQ(d.deTipoFornitore->text(), field("SIRAPTIPOFORNITORE"));
    EXPECT_EQ(d.deTipoFornitore->Tag, 12);
    return field("SIRAPCODFISFORNITORE");
  };
  set("SIRAPCODFISINTERMEDIARIO", Q("CRSNNA75B41F205M"));
  // With an intermediary set, the proposal is the intermediary's code, with supplier type "01".
  EXPECT_EQ(proposed(), Q("CRSNNA75B41F205M"));
  EXPECT_EQ(field("SIRAPTIPOFORNITORE"), Q("01"));
  // The proposals are posted straight away, not left pending in Edit.
  EXPECT_NE(f.State(), TDataSetState::Edit) << "le proposte sono registrate subito";
  set("SIRAPCODFISFORNITORE", QString());
  set("SIRAPCODFISINTERMEDIARIO", QString());
  // Without an intermediary or a supplier, the proposal falls back to the taxpayer code, which is
  // the school code typed at start-up.
  EXPECT_EQ(proposed(), Q(kSchool));
  set("SIRAPCODFISFORNITORE", Q("BNCLRA80C41L219Z"));
  set("SIRAPTIPOFORNITORE", Q("10"));
  // A supplier already present, with type "10", is left untouched.
  EXPECT_EQ(proposed(), Q("BNCLRA80C41L219Z"));
  EXPECT_EQ(field("SIRAPTIPOFORNITORE"), Q("10"));
  set("SIRAPCODFISFORNITORE", QString());
  set("SIRAPTIPOFORNITORE", QString());
  // A separate data module whose taxpayer code is cleared and whose signatory is set: the
  // signatory's code is then proposed.
  TdmZurDati signatoryOnly;
  zurtest::OpenCatalogueDeclaration(signatoryOnly);
  {
    TClientDataSet& s = signatoryOnly.cdsFrontespizio;
    s.Edit();
    s.FieldByName(Q("SIRAPCODFIS")).Clear();
    s.FieldByName(Q("SIRAPCODFISRAPFIRMATARIO")).SetAsString(Q("RSSMRA70A01H501S"));
    s.Post();
    // Scoped, so this module and its dialog are gone before the menu-driven part.
    TdmZurFileTelIRAP other(signatoryOnly);
    TfmZurFileTelematico d(other, signatoryOnly, w);
    d.show();
    QApplication::processEvents();
    EXPECT_EQ(d.deCodFiscaleFornitore->text(), Q("RSSMRA70A01H501S"));
  }

  // From the menu: saved, checked, then the dialog over the supplier fields.
  platform.Clear();
  // The checker result must exist before the run, so its removal can be observed.
  putChecker();
  const QString out = Out("IRAP2025.xml");
  Drive<TfmZurFileTelematico>(
      [&] { w->miCreaFileTel->trigger(); },
      [&](TfmZurFileTelematico& d) {
        EXPECT_TRUE(platform.infos.empty()) << "i controlli del salvataggio sono superati";
        EXPECT_EQ(d.windowTitle(), Q("File telematico"));
        // The dialog opens at this fixed size.
        EXPECT_EQ(d.size(), QSize(441, 169));
        EXPECT_TRUE(d.buCreaFileTelematico->isDefault());
        EXPECT_EQ(d.deCodFiscaleFornitore->text(), Q(kSchool));
        EXPECT_EQ(d.deTipoFornitore->text(), Q("01"));

        // Each mandatory datum, emptied by the clerk: the error, the dialog stays.
        const auto clearAndCreate = [&](QLineEdit* edit) {
          platform.Clear();
          edit->setFocus();
          edit->selectAll();
          QTest::keyClick(edit, Qt::Key_Backspace);
          QTest::mouseClick(d.buCreaFileTelematico, Qt::LeftButton);
          EXPECT_TRUE(d.isVisible());
          EXPECT_TRUE(platform.fileDialogs.isEmpty());
        };
        clearAndCreate(d.deTipoFornitore);
        ASSERT_EQ(platform.messages.size(), 1u);
        EXPECT_EQ(platform.messages[0].text, mandatory);
        EXPECT_EQ(platform.messages[0].type, TMsgDlgType::Error);
        // The checker result is removed even on this validation error, so it is put back before
        // the next attempt.
        EXPECT_FALSE(QFileInfo::exists(checker)) << "il risultato del controllo è tolto anche qui";
        putChecker();
        QTest::keyClicks(d.deTipoFornitore, Q("01"));
        clearAndCreate(d.deCodFiscaleFornitore);
        EXPECT_EQ(platform.MessageTexts(), QStringList{mandatory});
        putChecker();
        // Lowercase typing is stored uppercase, and written into the dataset field at once.
        QTest::keyClicks(d.deCodFiscaleFornitore, Q("crsnna75b41f205m"));
        EXPECT_EQ(field("SIRAPCODFISFORNITORE"), Q("CRSNNA75B41F205M")) << "maiuscolo, scritto nel campo";
        set("SIRAPDENOM", QString());
        platform.Clear();
        // With the company name empty, the refusal names that field instead of the supplier data.
        QTest::mouseClick(d.buCreaFileTelematico, Qt::LeftButton);
        EXPECT_EQ(
            platform.MessageTexts(),
            QStringList{Q("La \"Denominazione o ragione sociale\" dei \"Soggetti diversi dalle persone "
                          "fisiche\" è un campo obbligatorio.\r\nImpossibile creare il file telematico")});
        EXPECT_TRUE(d.isVisible());
        set("SIRAPDENOM", Q("Istituto Betulle"));

        // A run that fails (a folder for a file): its message, the dialog
        // stays, the checker's earlier result too.
        putChecker();
        platform.Clear();
        // A directory at the chosen path makes the run fail: one error, the dialog stays, and the
        // checker result survives.
        QDir().mkpath(Out("cartella.xml"));
        platform.AnswerFile(Out("cartella.xml"));
        QTest::mouseClick(d.buCreaFileTelematico, Qt::LeftButton);
        ASSERT_EQ(platform.messages.size(), 1u);
        EXPECT_EQ(platform.messages[0].type, TMsgDlgType::Error);
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(QFileInfo::exists(checker));

        // The run: the save dialog, the file, the message, the checker's result gone.
        platform.Clear();
        platform.AnswerFile(out);
        // Return in the supplier edit activates the default create button.
        QTest::keyClick(d.deCodFiscaleFornitore, Qt::Key_Return);
        EXPECT_EQ(platform.fileDialogs.size(), 1);
        EXPECT_EQ(platform.MessageTexts(),
                  QStringList{Q("Creazione file telematico terminata con successo.")});
        EXPECT_FALSE(d.isVisible());
      });
  EXPECT_FALSE(QFileInfo::exists(checker));
  const QString text = QString::fromUtf8(ReadAll(out));
  // The written file uses CRLF line ends and indentation around the supplier code.
  EXPECT_TRUE(text.contains(
      Q("\r\n      <tm:CodiceFiscaleFornitore>CRSNNA75B41F205M</tm:CodiceFiscaleFornitore>\r\n")))
      << text.left(600).toStdString();
  // The supplier fields were changed in the dataset, so the declaration counts as modified until
  // it is saved.
  EXPECT_TRUE(Dati().Modified()) << "il fornitore si salva con la dichiarazione";

  // The save dialog cancelled: the cancelled message, no file, the
  // checker's result removed all the same.
  ASSERT_TRUE(Dati().SaveAll(false));
  putChecker();
  platform.Clear();
  Drive<TfmZurFileTelematico>([&] { w->miCreaFileTel->trigger(); },
                              [&](TfmZurFileTelematico& d) {
                                platform.AnswerFile(QString());
                                // Cancelling the save dialog closes the dialog with the
                                // cancellation message and still removes the checker result.
                                QTest::mouseClick(d.buCreaFileTelematico, Qt::LeftButton);
                                EXPECT_EQ(platform.MessageTexts(),
                                          QStringList{Q("Creazione file telematico annullata.")});
                                EXPECT_FALSE(d.isVisible());
                              });
  EXPECT_FALSE(QFileInfo::exists(checker));
  // Directories are listed too: only the file from the successful run and the directory from the
  // failed one exist, so the cancelled run wrote nothing.
  EXPECT_EQ(QDir(m_out.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
            QStringList({Q("IRAP2025.xml"), Q("cartella.xml")}));
  EXPECT_TRUE(platform.Exhausted());
}
