// Start-up on a real X server (the xcb platform under xvfb-run): every
// question it asks is the window on top when it shows, and the main window is
// on top once start-up is over. The offscreen platform has no stacking, so
// only this group can see a dialog hidden behind the main window.
#include "db/FamilySchema.h"
#include "declaration/ZurCatalogue.h"
#include "declaration/zurMDati.h"
#include "platform/Platform.h"
#include "platform/zurUGlobal.h"
#include "support/TestDatabase.h"
#include "ui/UiTestSupport.h"
#include "ui/zurFMain.h"
#include "ui/zurFMainForm.h"
#include "ui/zurFScegliIrap.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

QString Q(const char* text) {
  return QString::fromUtf8(text);
}

// The top-level window at the centre of w, as the window system stacks them.
QWidget* OnTopAtCentreOf(QWidget* w) {
  return QApplication::topLevelAt(w->mapToGlobal(w->rect().center()));
}

// Waits until w is on the screen and the X server has stacked it.
bool Exposed(QWidget* w) {
  return QTest::qWaitForWindowExposed(w, 5000);
}

class TStacking : public ::testing::Test {
protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "solo sulla piattaforma xcb";
    m_savedRoot = zur::RootDir();
    zurtest::CopyTree(Q(ZUR_SOURCE_DIR "/resources"), m_root.path());
    m_db = std::make_unique<zurtest::TTestDatabase>("sqlite");
    TFamilySchema::Create(m_db->Connection(), true, TZurCatalogue::WriteStructureRows);
  }
  void TearDown() override {
    m_host.reset();
    if (!m_savedRoot.isEmpty()) zur::SetRootDir(m_savedRoot);
  }

  // Start-up with the program's own dialogs. Every modal dialog that shows
  // is checked to be on top, then answered by answer.
  TfmZurMain* Start(const std::function<void(QWidget*)>& answer) {
    TZurApplication::TOptions o;
    o.rootDir = m_root.path();
    o.databaseUrl = m_db->Url();
    o.executableName = Q("zur24");
    o.version = Q(ZUR_VERSION);
    m_host = std::make_unique<TfmZurMainForm>(o);
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || m_seen.contains(modal->windowTitle())) return;
      m_seen << modal->windowTitle();
      // The main window's first show and its maximizing come 100 ms apart:
      // wait past both before looking at the stacking.
      if (!Exposed(modal)) return;
      QTest::qWait(400);
      if (OnTopAtCentreOf(modal) != modal) m_hidden << modal->windowTitle();
      answer(modal);
    });
    watch.start();
    TfmZurMain* w = m_host->StartUp();
    watch.stop();
    if (w) {
      EXPECT_TRUE(Exposed(w));
      QTest::qWait(400); // the resize timer
    }
    return w;
  }

  // Answers the next question with the code, as soon as it shows.
  static void AnswerSoon(const QString& code) {
    auto* poll = new QTimer;
    poll->setInterval(50);
    QObject::connect(poll, &QTimer::timeout, [poll, code] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        poll->stop();
        poll->deleteLater();
        AnswerCode(modal, code);
      }
    });
    poll->start();
  }

  static void AnswerCode(QWidget* dialog, const QString& code) {
    if (auto* input = qobject_cast<QInputDialog*>(dialog)) {
      input->setTextValue(code);
      input->accept();
    } else if (auto* d = qobject_cast<QDialog*>(dialog)) {
      QTest::keyClick(d, Qt::Key_Return);
    }
  }

  QTemporaryDir m_root;
  QString m_savedRoot;
  std::unique_ptr<zurtest::TTestDatabase> m_db;
  std::unique_ptr<TfmZurMainForm> m_host;
  QStringList m_seen;
  QStringList m_hidden;
};

TEST_F(TStacking, QuestionsAtStartUpAreOnTopAndTheMainWindowAfterThem) {
  // No declaration: the fiscal code is asked.
  TfmZurMain* w = Start([](QWidget* d) { AnswerCode(d, Q("97123450583")); });
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(m_seen, QStringList{Q("Codice fiscale sostituto")});
  EXPECT_EQ(m_hidden, QStringList());
  EXPECT_EQ(OnTopAtCentreOf(w), w);
  m_host.reset();

  // One declaration: no question, the main window on top.
  m_seen.clear();
  w = Start([](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); });
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(m_seen, QStringList());
  EXPECT_EQ(OnTopAtCentreOf(w), w);
  // A message asked from the main window sits above it.
  QString title;
  QTimer::singleShot(200, [&] {
    QWidget* box = QApplication::activeModalWidget();
    if (!box) return;
    Exposed(box);
    QTest::qWait(200);
    title = OnTopAtCentreOf(box) == box ? Q("sopra") : Q("sotto");
    QTest::keyClick(box, Qt::Key_Return);
  });
  VxShowMessage(Q("Prova"), TMsgDlgType::Information);
  EXPECT_EQ(title, Q("sopra"));
  AnswerSoon(Q("80012345676"));
  EXPECT_GT(m_host->Application()->Dati().NewDeclaration(), 0);
  m_host.reset();

  // Two declarations: the choice of the one to open.
  m_seen.clear();
  w = Start([](QWidget* d) {
    if (auto* choice = dynamic_cast<TfmZurScegliIrap*>(d)) choice->buOk->click();
  });
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(m_seen, QStringList{Q("Scelta modello di lavoro")});
  EXPECT_EQ(m_hidden, QStringList());
  EXPECT_EQ(OnTopAtCentreOf(w), w);
}

} // namespace
