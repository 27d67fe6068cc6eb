// The checks of the save on a declaration with every field filled, and a
// computed box following its term in the window. Budgets: all checks of a
// full declaration <= 5 ms; one recomputation (a keystroke in a term, the
// computed boxes that follow it, their controls repainted) <= 2 ms.
#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "dataset/FieldLabel.h"
#include "declaration/ZurBoxRules.h"
#include "declaration/zurMDati.h"
#include "declaration/zurUChecks.h"
#include "forms/ZurFormDescription.h"
#include "forms/ZurFormLabels.h"
#include "forms/ZurFormRules.h"
#include "platform/zurUGlobal.h"
#include "ui/zurFFrames.h"

#include "BenchDeclaration.h"

#include <QApplication>
#include <QDate>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

const QString kModel = QStringLiteral(ZUR_SOURCE_DIR "/resources/USR/FR2024/Res/Modello/");

const zurform::TZurFormDescription& Form() {
  static const zurform::TZurFormDescription form = zurform::TZurFormDescription::Load(kModel);
  return form;
}

// Every field filled; the fiscal-code boxes with a code whose check letter
// is wrong, so that every check that can report does.
QString WrongCodeText(const TField& field, int n) {
  if (field.Size() == 1) return QStringLiteral("1");
  if (field.Size() >= 16) return QStringLiteral("RSSMRA70A01H501X");
  return QString::number(n).left(field.Size());
}

struct TDeclaration {
  TDeclaration() {
    zur::SetRootDir(dir.path());
    zurbench::OpenBenchDeclaration(dati);
    zurbench::FillDeclaration(dati, WrongCodeText);
    dati.cdsQuadroIRVar.First();
  }
  QTemporaryDir dir;
  zur::TFieldLabellerScope labels{zurform::MakeFieldLabeller(Form())};
  TZurBoxRulesScope rules{zurform::MakeBoxRules(Form())};
  TdmZurDati dati;
};

void BM_AllChecks(benchmark::State& state) {
  TDeclaration d;
  size_t found = 0;
  for (auto _ : state) {
    std::vector<TZurFinding> findings;
    CheckDeclarationFindings(findings, d.dati.StoredDataSets());
    found = findings.size();
    benchmark::DoNotOptimize(findings.data());
  }
  state.counters["findings"] = double(found);
}

// A keystroke in IK4 col. 1 in the window: IK4 col. 4 follows, then IK5,
// and their controls show the new values.
void BM_ComputedBoxFollowsItsTerm(benchmark::State& state) {
  TDeclaration d;
  TfrZurQuadroIK frame(*Form().Page(QStringLiteral("QuadroIK")), nullptr);
  frame.dsMain.Attach(&d.dati.cdsQuadroIK);
  TClientDataSet& ik = d.dati.cdsQuadroIK;
  ik.Edit();
  TField& term = ik.FieldByName(QStringLiteral("FIKREDDRICERCATORI4"));
  qint64 n = 0;
  for (auto _ : state)
    term.SetAsCurrency(Currency::FromUnits(++n));
  ik.Post();
  if (ik.FieldByName(QStringLiteral("FIKVALIRAP4")).AsCurrency().IsZero())
    state.SkipWithError("not recomputed");
}

} // namespace

BENCHMARK(BM_AllChecks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComputedBoxFollowsItsTerm)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AllChecks)->Name("BM_AllChecks_Smoke")->Iterations(1);
BENCHMARK(BM_ComputedBoxFollowsItsTerm)->Name("BM_ComputedBoxFollowsItsTerm_Smoke")->Iterations(3);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
