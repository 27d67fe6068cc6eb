// The main window's side of the findings window: from a finding to its box.
#include "ui/ZurQtPlatform.h"
#include "ui/zurFFrames.h"
#include "ui/zurFInfo.h"
#include "ui/zurFMain.h"

#include <QApplication>
#include <QTabWidget>

// The finding's dataset name is matched case-insensitively against the five page datasets; the
// first match decides, and a name outside the table gives false without changing page.
bool TfmZurMain::GoToFinding(const TZurFinding& finding) {
  struct TPageOf {
    const char* dataSet;
    TPage page;
  };
  static constexpr TPageOf kPages[] = {{"cdsFrontespizio", pgFrontespizio},
                                       {"cdsQuadroIK", pgIK},
                                       {"cdsQuadroIR", pgIR},
                                       {"cdsQuadroIRVar", pgIRVar},
                                       {"cdsQuadroIS", pgIS}};
  for (const TPageOf& p : kPages) {
    if (finding.dataSet.compare(QLatin1String(p.dataSet), Qt::CaseInsensitive) != 0) continue;
    QWidget* box = nullptr;
    QScrollArea* area = nullptr;
    switch (p.page) {
    case pgFrontespizio:
      box = frZurFrontespizio1->Control(finding.field), area = frZurFrontespizio1;
      break;
    case pgIK:
      box = frZurQuadroIK1->Control(finding.field), area = frZurQuadroIK1;
      break;
    case pgIR:
      box = frZurQuadroIR1->Control(finding.field), area = frZurQuadroIR1;
      break;
    case pgIRVar:
      // The IRVar frame is not taken as the area, so on that page the box only gets the focus; its
      // Control answers from the current record's block.
      box = frZurQuadroIRVar1->Control(finding.field);
      break;
    case pgIS:
      box = frZurQuadroRX1->Control(finding.field), area = frZurQuadroRX1;
      break;
    }
    if (!box) return false;
    // The page is selected and the window raised before the focus is set, so the box sits on the
    // visible page of the active window.
    paMain->setCurrentIndex(p.page);
    activateWindow();
    raise();
    if (area) area->ensureWidgetVisible(box);
    box->setFocus(Qt::OtherFocusReason);
    return true;
  }
  return false;
}

// Does nothing unless the platform is the Qt one. With on false, both links are dropped and an
// open findings window is deleted, so it cannot call into this window afterwards.
void TfmZurMain::ConnectFindings(bool on) {
  auto* platform = dynamic_cast<TZurQtPlatform*>(&Platform());
  if (!platform) return;
  if (on) {
    platform->OnGoToFinding = [this](const TZurFinding& finding) { GoToFinding(finding); };
    platform->FindingsParent = this;
  } else {
    platform->OnGoToFinding = nullptr;
    platform->FindingsParent = nullptr;
    if (TfmZurInfo* findings = platform->FindingsWindow()) delete findings;
  }
}
