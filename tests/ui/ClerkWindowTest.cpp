// The main window as a clerk relies on it: which declaration is open and
// whether it is saved, where the window sits on the screen, the one yellow
// box, and what a screen reader or the keyboard alone can reach.
#include "app/ZurApplication.h"
#include "telematic/zurMFileTelIRAP.h"
#include "ui/MainWindowFixture.h"
#include "ui/ZurDataControls.h"
#include "ui/nymFRicerca.h"
#include "ui/zurFFileTelematico.h"
#include "ui/zurFFrames.h"
#include "ui/zurFImport.h"
#include "ui/zurFInfo.h"
#include "ui/zurFPaginePDF.h"
#include "ui/zurFScegliIrap.h"
#include "ui/zurFXMLTable.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextLayout>
#include <QTime>
#include <QToolBar>
#include <map>
#include <set>

using namespace zurtest;

namespace {

class TClerkWindowTest : public TMainWindowTest {
protected:
  void SetUp() override {
    TMainWindowTest::SetUp();
    // Every test starts as a user who never ran the program.
    QSettings(Q("zur24"), Q("zur24")).clear();
  }
};

QString ReaderName(QWidget* w) {
  // On Linux Qt gives a list box its current value as name and its label
  // through a relation; its own name is what we give it.
  if (qobject_cast<QComboBox*>(w)) return w->accessibleName();
  QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w);
  return i ? i->text(QAccessible::Name) : QString();
}

// The controls a clerk can meet inside root: data controls, buttons, boxes
// and lists, not the inner editors of composite boxes.
std::vector<QWidget*> Controls(QWidget* root) {
  std::vector<QWidget*> out;
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(root) || w->objectName().startsWith(QLatin1String("qt_"))) continue;
    QWidget* parent = w->parentWidget();
    if (qobject_cast<QAbstractSpinBox*>(parent) || qobject_cast<QComboBox*>(parent) ||
        qobject_cast<QAbstractItemView*>(parent))
      continue;
    if (AsDataControl(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
        qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
        qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QAbstractItemView*>(w))
      out.push_back(w);
  }
  return out;
}

// Unnamed controls and names given twice, for the failure message.
QStringList NamingFaults(QWidget* root) {
  QStringList faults;
  std::map<QString, QWidget*> seen;
  for (QWidget* w : Controls(root)) {
    const QString name = ReaderName(w);
    if (name.trimmed().isEmpty())
      faults << Q("senza nome: ") + w->objectName() + Q(" (") + Q(w->metaObject()->className()) + Q(")");
    else if (!seen.emplace(name, w).second)
      faults << Q("nome doppio: ") + name + Q(" (") + w->objectName() + Q(", ") + seen[name]->objectName() +
                    Q(")");
  }
  return faults;
}

// The mnemonic letters of the buttons and labels of root: a button without
// one, or a letter given twice, is a fault.
QStringList MnemonicFaults(QWidget* root) {
  QStringList faults;
  std::map<QChar, QString> seen;
  auto letter = [](const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
      if (text[i] == u'&') {
        if (text[i + 1] != u'&') return text[i + 1].toLower();
        ++i;
      }
    return QChar();
  };
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(root)) continue;
    QString text;
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      // The table button inside a code box shows an icon, not its text.
      if (b->text().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")) ||
          qobject_cast<QLineEdit*>(w->parentWidget()))
        continue;
      text = b->text();
      if (letter(text).isNull()) faults << Q("senza lettera: ") + text;
    } else if (auto* l = qobject_cast<QLabel*>(w); l && l->buddy()) {
      text = l->text();
    }
    const QChar c = letter(text);
    if (c.isNull()) continue;
    if (!seen.emplace(c, text).second) faults << Q("lettera doppia: ") + text + Q(" / ") + seen[c];
  }
  return faults;
}

} // namespace

TEST_F(TClerkWindowTest, TheTitleNamesTheDeclarationMarksChangesAndTheSaveSaysWhatItDid) {
  platform.AnswerInput(Q(kSchool));
  TfmZurMain* w = Start();
  ASSERT_NE(w, nullptr);
  // A save whose checks find something says how many, beside the approval
  // text; one that passes says when.
  w->miSalva->trigger();
  const QString title =
      Q("Modello IRAP/2025 Redd.24 \u2014 97123450583 ISTITUTO COMPRENSIVO VIA DELLE BETULLE[*]");
  EXPECT_EQ(w->windowTitle(), title);
  EXPECT_FALSE(w->isWindowModified());
  const QString outcome = platform.infos.empty()
                              ? Q("Salvata alle ") + QTime::currentTime().toString(Q("HH:mm"))
                          : platform.infos.back().size() == 1
                              ? Q("Salvata con 1 segnalazione")
                              : Q("Salvata con %1 segnalazioni").arg(platform.infos.back().size());
  EXPECT_EQ(w->SavePanel->text(), outcome);
  EXPECT_EQ(w->SavePanel->parentWidget(), w->StatusPanel->parentWidget()) << "beside the approval text";

  // Typing marks the window modified; the name follows what is typed.
  auto* name = qobject_cast<QLineEdit*>(w->frZurFrontespizio1->Control(Q("SIRAPDENOM")));
  ASSERT_NE(name, nullptr);
  w->activateWindow();
  name->setFocus(Qt::TabFocusReason);
  name->selectAll();
  QTest::keyClicks(name, Q("Liceo"));
  EXPECT_TRUE(w->isWindowModified());
  EXPECT_EQ(w->windowTitle(), Q("Modello IRAP/2025 Redd.24 \u2014 97123450583 LICEO[*]"));

  // The save stores the typed name and clears the mark.
  w->miSalva->trigger();
  EXPECT_EQ(w->windowTitle(), Q("Modello IRAP/2025 Redd.24 \u2014 97123450583 LICEO[*]"));
  EXPECT_FALSE(w->isWindowModified());

  // The findings window wraps a long finding: nothing to scroll sideways.
  TfmZurInfo info(w);
  info.SetLines({Q(" - Dato Errato : ") + Q("una segnalazione molto lunga ").repeated(12), Q("breve")});
  info.show();
  QApplication::processEvents();
  EXPECT_EQ(info.meInfo->horizontalScrollBar()->maximum(), 0);
  EXPECT_GT(info.meInfo->document()->firstBlock().layout()->lineCount(), 1);
  EXPECT_EQ(info.Lines().size(), 2);
  info.close();
  CloseWith({TModalResult::Yes});
}

TEST_F(TClerkWindowTest, OnlyTheFocusedBoxIsYellowAndItDrawsAFocusFrame) {
  platform.AnswerInput(Q(kSchool));
  TfmZurMain* w = Start();
  ASSERT_NE(w, nullptr);
  w->activateWindow();
  QWidget* a = w->frZurFrontespizio1->Control(Q("SIRAPDENOM"));
  QWidget* b = w->frZurFrontespizio1->Control(Q("SIRAPEMAIL"));
  auto yellow = [](QWidget* x) { return x->palette().color(QPalette::Base) == QColor(Qt::yellow); };
  a->setFocus(Qt::TabFocusReason);
  EXPECT_TRUE(yellow(a));
  // A message box takes the focus; the program moves it to another box
  // meanwhile; when the window is active again only that box is yellow.
  WhenModal([&](QWidget* box) {
    b->setFocus(Qt::OtherFocusReason);
    box->close();
  });
  platform.realBoxes = true;
  VxShowMessage(Q("Prova"), TMsgDlgType::Information);
  platform.realBoxes = false;
  w->activateWindow();
  b->setFocus(Qt::OtherFocusReason);
  QApplication::processEvents();
  EXPECT_FALSE(yellow(a)) << "the box left while the message was up";
  EXPECT_TRUE(yellow(b));
  // The tab bar takes the focus: no box stays yellow.
  w->paMain->tabBar()->setFocus(Qt::MouseFocusReason);
  EXPECT_FALSE(yellow(b));

  // The focused box draws its dark frame, so colour is not the only cue.
  b->setFocus(Qt::TabFocusReason);
  const QImage shot = b->grab().toImage();
  EXPECT_EQ(shot.pixelColor(1, shot.height() / 2), QColor(0x00, 0x33, 0x99));
  a->setFocus(Qt::TabFocusReason);
  EXPECT_NE(b->grab().toImage().pixelColor(1, shot.height() / 2), QColor(0x00, 0x33, 0x99));
  CloseWith({TModalResult::Yes});
}

// Run at 150 % on a 1600x1000 screen by the ctest entry ui.HighDpi150; at any
// other scale it checks the same rules.
TEST_F(TClerkWindowTest, TheWindowFitsTheScreenAtAnyScaleAndRemembersWhereItWas) {
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  if (qgetenv("QT_SCALE_FACTOR") == "1.5") {
    EXPECT_DOUBLE_EQ(screen->devicePixelRatio(), 1.5);
    EXPECT_EQ(screen->geometry().size(), QSize(1067, 667)) << "1600x1000 at 150 %";
  }
  const QRect free = screen->availableGeometry();
  platform.AnswerInput(Q(kSchool));
  TfmZurMain* w = Start();
  ASSERT_NE(w, nullptr);
  // The first time: maximised, and never larger than the free area, not
  // even before the maximising.
  EXPECT_TRUE(w->isMaximized());
  EXPECT_TRUE(free.contains(w->frameGeometry())) << free.width() << "x" << free.height();
  EXPECT_TRUE(free.contains(w->normalGeometry()));
  EXPECT_TRUE(free.contains(w->statusBar()->mapTo(w, QPoint(0, w->statusBar()->height() - 1)) + w->pos()));

  // A smaller window in another place is remembered, not maximised.
  w->showNormal();
  const QRect placed(free.left() + 30, free.top() + 20, std::min(700, free.width() - 40),
                     std::min(450, free.height() - 40));
  w->setGeometry(placed);
  QTest::qWait(50);
  CloseWith({TModalResult::Yes});
  m_host.reset();
  w = Start();
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->isMaximized());
  EXPECT_EQ(w->geometry(), placed);

  // Maximised is remembered too.
  w->showMaximized();
  QTest::qWait(50);
  CloseWith({TModalResult::Yes});
  m_host.reset();
  w = Start();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isMaximized());

  // A place remembered from a larger screen is brought within this one.
  w->showNormal();
  w->setGeometry(free.left(), free.top(), free.width() + 900, free.height() + 700);
  CloseWith({TModalResult::Yes});
  {
    QSettings s(Q("zur24"), Q("zur24"));
    s.setValue(Q("FinestraPrincipale/Massimizzata"), false);
  }
  m_host.reset();
  w = Start();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(free.contains(w->frameGeometry()));

  // Dialogs open centred on their owner.
  QPoint centre, ownerCentre = w->frameGeometry().center();
  WhenModal([&](QWidget* dlg) {
    centre = dlg->frameGeometry().center();
    dlg->close();
  });
  w->activateWindow();
  platform.realBoxes = true;
  VxShowMessage(Q("Prova"), TMsgDlgType::Information);
  platform.realBoxes = false;
  EXPECT_LE((centre - ownerCentre).manhattanLength(), 40) << centre.x() << "," << centre.y();
  CloseWith({TModalResult::Yes});
}

TEST_F(TClerkWindowTest, AScreenReaderNamesEveryControlAndTabReachesEveryBoxInFormOrder) {
  platform.AnswerInput(Q(kSchool));
  TfmZurMain* w = Start();
  ASSERT_NE(w, nullptr);
  w->activateWindow();

  // Names and descriptions, as a screen reader reads them.
  QWidget* ik = w->frZurQuadroIK1->Control(Q("FIKREDDRICERCATORI4"));
  EXPECT_EQ(ReaderName(ik), Q("Quadro IK, IK4 Deduzioni, colonna 1 Redditi dei ricercatori"));
  QWidget* region = w->frZurFrontespizio1->Control(Q("SIRAPCODREG"));
  QAccessibleInterface* regionReader = QAccessible::queryAccessibleInterface(region);
  EXPECT_TRUE(regionReader->text(QAccessible::Description).contains(Q("F8 apre la tabella")))
      << regionReader->text(QAccessible::Description).toStdString();
  QWidget* regionName = w->frZurFrontespizio1->Control(Q("SIRAPREGIONE"));
  EXPECT_TRUE(QAccessible::queryAccessibleInterface(regionName)->state().readOnly);
  EXPECT_TRUE(regionName->accessibleDescription().contains(Q("Sola lettura")));
  bool buddy = false;
  for (QLabel* l : w->frZurQuadroIK1->findChildren<QLabel*>())
    buddy = buddy || (l->text() == Q("1 Redditi dei ricercatori") && l->buddy() == ik);
  EXPECT_TRUE(buddy) << "its caption is its buddy";

  // Every control of the five pages, by page.
  for (int page = 0; page < w->paMain->count(); ++page) {
    w->paMain->setCurrentIndex(page);
    QWidget* root = w->paMain->widget(page);
    EXPECT_EQ(NamingFaults(root), QStringList()) << w->paMain->tabText(page).toStdString();
  }

  // Tab from the first box of each page reaches every editable box, in the
  // order of the form.
  for (TfrZurFrame* frame :
       {static_cast<TfrZurFrame*>(w->frZurFrontespizio1), static_cast<TfrZurFrame*>(w->frZurQuadroIK1),
        static_cast<TfrZurFrame*>(w->frZurQuadroIR1), static_cast<TfrZurFrame*>(w->frZurQuadroRX1)}) {
    w->paMain->setCurrentWidget(frame);
    std::vector<QWidget*> editable;
    for (const zurform::TFormField* f : frame->Page().Fields()) {
      QWidget* c = frame->Control(f->name);
      if (!c || !c->isEnabled() || !c->isVisibleTo(frame) || dynamic_cast<TZurDBText*>(c)) continue;
      if (auto* e = qobject_cast<QLineEdit*>(c); e && e->isReadOnly()) continue;
      if (c->focusProxy()) c = c->focusProxy();
      editable.push_back(c);
    }
    ASSERT_FALSE(editable.empty());
    // Tab moves along the focus chain to the next widget that takes the
    // focus by Tab: follow it as Tab does.
    std::vector<QWidget*> reached;
    const std::set<QWidget*> wanted(editable.begin(), editable.end());
    QWidget* at = editable.front();
    do {
      const bool tabStop = (at->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && at->isEnabled() &&
                           at->isVisibleTo(frame) && !at->focusProxy();
      if (tabStop && wanted.count(at)) reached.push_back(at);
      at = at->nextInFocusChain();
    } while (at != editable.front());
    QStringList missing;
    for (QWidget* c : editable)
      if (std::find(reached.begin(), reached.end(), c) == reached.end()) missing << c->objectName();
    EXPECT_EQ(missing, QStringList()) << frame->objectName().toStdString();
    if (missing.isEmpty()) {
      EXPECT_TRUE(reached == editable) << "form order: " << frame->objectName().toStdString();
    }
  }

  // The regional rows' toolbar says what each button does.
  for (QAction* a : {w->frZurQuadroIRVar1->acPrimo, w->frZurQuadroIRVar1->acInserisci})
    EXPECT_FALSE(ReaderName(w->frZurQuadroIRVar1->tbNavigator->widgetForAction(a)).isEmpty());

  // The dialogs: every control named once, every button with its own letter.
  TdmZurFileTelIRAP tel(Dati());
  std::vector<std::unique_ptr<QDialog>> dialogs;
  dialogs.emplace_back(std::make_unique<TfmZurInfo>(w));
  dialogs.emplace_back(std::make_unique<TfmZurScegliIrap>(Dati().cdsFrontespizio, TZurChoiceMode::Open, w));
  dialogs.emplace_back(std::make_unique<TfmZurPaginePDF>(w));
  dialogs.emplace_back(std::make_unique<TfmNymRicerca>(w));
  dialogs.emplace_back(std::make_unique<TfmZurXMLTable>(Q("CODREG"), w));
  dialogs.emplace_back(std::make_unique<TfmZurFileTelematico>(tel, Dati(), w));
  dialogs.emplace_back(std::make_unique<TfmZurImport>(Dati(), m_host->Application()->Params(), w));
  for (auto& dlg : dialogs) {
    EXPECT_EQ(NamingFaults(dlg.get()), QStringList()) << dlg->objectName().toStdString();
    EXPECT_EQ(MnemonicFaults(dlg.get()), QStringList()) << dlg->objectName().toStdString();
  }
  // And the menus: one letter per item within its menu, except the two
  // items of the File menu that share E.
  for (QMenu* menu : {w->mnFile, w->mnStampa, w->mnVisualizza, w->mnUtilita, w->mnHelp, w->mnDev}) {
    std::map<QChar, QString> seen;
    for (QAction* a : menu->actions()) {
      if (a->isSeparator() || !a->isVisible()) continue;
      const qsizetype amp = a->text().indexOf(u'&');
      ASSERT_GE(amp, 0) << a->text().toStdString();
      const QChar c = a->text()[amp + 1].toLower();
      if (!seen.emplace(c, a->text()).second && !(c == u'e' && menu == w->mnFile))
        ADD_FAILURE() << "lettera doppia: " << a->text().toStdString() << " / " << seen[c].toStdString();
    }
  }
  dialogs.clear();
  CloseWith({TModalResult::Yes});
}
