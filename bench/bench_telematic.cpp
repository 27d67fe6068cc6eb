// The telematic file of a declaration with every mapped field filled: build,
// rewrite and write. Budgets: one file <= 20 ms; 1,000 files in one process
// <= 10 s.
#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "declaration/zurMDati.h"
#include "platform/zurUGlobal.h"
#include "telematic/zurMFileTelIRAP.h"

#include "BenchDeclaration.h"

#include <QDate>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>

namespace {

// One declaration on the catalogue's datasets, filled or minimal.
struct TDeclaration {
  // The root is the temporary folder, so the written file and anything the module puts under the
  // root land there. The cover page gets a name with a double quote and a non-ASCII sign. The
  // three quadro flags are "1" only when full; both supplementary-declaration flags are "0".
  explicit TDeclaration(bool full) {
    zur::SetRootDir(dir.path());
    zurbench::OpenBenchDeclaration(dati);
    if (full) zurbench::FillDeclaration(dati);
    TClientDataSet& f = dati.cdsFrontespizio;
    f.Edit();
    f.FieldByName(QStringLiteral("SIRAPDENOM")).SetAsString(QStringLiteral("Istituto \"Betulle\" N° 1"));
    for (const char* box : {"LIRAPIK", "LIRAPIR", "LIRAPIS"})
      f.FieldByName(QString::fromLatin1(box)).SetAsString(full ? QStringLiteral("1") : QStringLiteral("0"));
    f.FieldByName(QStringLiteral("LIRAPDICHINTEGRATIVA")).SetAsString(QStringLiteral("0"));
    f.FieldByName(QStringLiteral("LIRAPDICHINTART2DPR322")).SetAsString(QStringLiteral("0"));
    f.Post();
    path = dir.filePath(QStringLiteral("IRAP2025.xml"));
  }
  // Declaration order sets construction order: dati must come before modulo, which is built on it.
  // The folder is declared first, so it is destroyed last.
  QTemporaryDir dir;
  TdmZurDati dati;
  TdmZurFileTelIRAP modulo{dati};
  QString path;
};

// Each call rewrites the same path. Any result other than Completed marks the run as failed with
// an error.
void Write(benchmark::State& state, TDeclaration& d) {
  if (d.modulo.CreaFileTelematico(d.path) != TdmZurFileTelIRAP::TEsito::Completed)
    state.SkipWithError("run not completed");
}

void BM_Smoke_MinimalFile(benchmark::State& state) {
  TDeclaration d(false);
  for (auto _ : state)
    Write(state, d);
}
BENCHMARK(BM_Smoke_MinimalFile)->Unit(benchmark::kMillisecond);

void BM_FullDeclarationFile(benchmark::State& state) {
  TDeclaration d(true);
  for (auto _ : state)
    Write(state, d);
  state.SetLabel("budget 20 ms per file");
}
BENCHMARK(BM_FullDeclarationFile)->Unit(benchmark::kMillisecond);

void BM_ThousandFullFiles(benchmark::State& state) {
  TDeclaration d(true);
  for (auto _ : state)
    for (int i = 0; i < 1000; ++i)
      Write(state, d);
  state.SetLabel("budget 10 s for 1,000 files");
}
BENCHMARK(BM_ThousandFullFiles)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
