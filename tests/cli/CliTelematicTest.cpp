// zur24-cli telematic, run as the binary on both engines: the whole road of
// "Creazione file telematico" from the saved declaration to the file.
#include "support/CliRun.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString Q(const char* text) {
  return QString::fromUtf8(text);
}

using zurtest::TRun;

// Fiscal code for the declaration created in SetUp; the generated file also carries it as the
// supplier's code.
constexpr const char* kCf = "97123450583";

// A declaration whose data checks pass, with quadro IK and every box at 1:
// IR and IS are absent, so the boxes disagree with the data.
constexpr const char* kDeclaration = R"({"cdsFrontespizio": {
  "DIRAPPERIODOIMPOSTADAL": "2024-01-01", "DIRAPPERIODOIMPOSTAAL": "2024-12-31", "LIRAPSESSO": "M",
  "SIRAPCODCARICA": "1", "SIRAPCODFISRAPFIRMATARIO": "RSSMRA70A01H501S", "SIRAPNATURAGIURIDICA": "51",
  "SIRAPSITUAZIONE": "1", "SIRAPSTATO": "1", "SIRAPCOGNOME": "Rossi", "SIRAPNOME": "Mario",
  "DIRAPDATANASCITA": "1970-01-01", "SIRAPCOMUNENASCITA": "Roma", "SIRAPPROVINCIANASCITA": "RM",
  "SIRAPDENOM": "Istituto \"Betulle\" & <figli> N° 1"},
 "cdsQuadroIK": {"FIKVALIRAP1": 1200, "FIKVALIRAP5": 1200, "FIKAMMONTARE27": 1200, "FIKBASEIMP37": 1200}})";

// Each test works only through the real binary, on a database that `init --demo` filled, holding a
// new declaration for kCf.
class TCliTelematic : public zurtest::TDatabaseTest {
protected:
  void SetUp() override {
    TDatabaseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    QDir().mkpath(m_root.filePath(Q("etc/qen")));
    QDir().mkpath(m_root.filePath(Q("bin")));
    QFile::copy(Q(ZUR_SOURCE_DIR "/resources/etc/qen/qen_QueryText.cds"),
                m_root.filePath(Q("etc/qen/qen_QueryText.cds")));
    // `init --demo` must come before `new`, which creates the declaration in the database that
    // init has just prepared.
    ASSERT_EQ(Run({Q("init"), Q("--demo")}).rc, 0);
    ASSERT_EQ(Run({Q("new"), Q(kCf)}).rc, 0);
  }

  // The root and database options come before the command and its arguments.
  TRun Run(const QStringList& args) {
    QProcess p;
    p.start(qEnvironmentVariable("ZUR24_CLI", Q(ZUR_BUILD_DIR "/bin/zur24-cli")),
            QStringList{Q("--root"), m_root.path(), Q("--db"), Db().Url()} + args);
    // Closing standard input gives a command that reads it end of input, instead of blocking until
    // the timeout.
    p.closeWriteChannel();
    // EXPECT rather than ASSERT, because the function returns a value.
    EXPECT_TRUE(p.waitForFinished(120000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
  }
  // Writes kDeclaration to a file under the root and loads it into the declaration with `set`.
  void SetDeclaration() {
    const QString path = m_root.filePath(Q("d.json"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kDeclaration);
    f.close();
    const TRun r = Run({Q("set"), Q(kCf), path});
    ASSERT_EQ(r.rc, 0) << r;
  }
  // A checker result file at a fixed path; the tests create it to show that the telematic command
  // removes it, both when it succeeds and when it is cancelled.
  QString CheckerResult() { return m_root.filePath(Q("USR/FR2024/Res/Dich/IRAP2025_logSchema.xml")); }
  void PutCheckerResult() {
    QDir().mkpath(QFileInfo(CheckerResult()).absolutePath());
    QFile(CheckerResult()).open(QIODevice::WriteOnly);
  }

  QTemporaryDir m_root;
};

// Without SetDeclaration the new declaration lacks required data: the checks print their findings
// and exit 1 even with --yes, and no file is written.
TEST_P(TCliTelematic, FindingsOfTheChecksStopBeforeAnyFile) {
  const QString out = m_root.filePath(Q("out.xml"));
  const TRun r = Run({Q("--yes"), Q("telematic"), Q(kCf), out});
  EXPECT_EQ(r.rc, 1) << r;
  EXPECT_TRUE(r.out.contains(Q(" - Dato obbligatorio mancante"))) << r;
  EXPECT_FALSE(QFileInfo::exists(out));
}

TEST_P(TCliTelematic, InconsistentBoxesAskAndNoCancels) {
  SetDeclaration();
  PutCheckerResult();
  const QString out = m_root.filePath(Q("out.xml"));
  // With no answer flag the question about inconsistent boxes goes unanswered: exit 2, question on
  // standard error.
  TRun r = Run({Q("telematic"), Q(kCf), out});
  EXPECT_EQ(r.rc, 2) << r;
  EXPECT_TRUE(r.err.contains(Q("Incongruenza dati rilevazione e quadri IK,IR,IS."))) << r;
  EXPECT_FALSE(QFileInfo::exists(out));

  // --no cancels with exit 3, printing the reason on standard error and the cancellation on
  // standard output.
  r = Run({Q("--no"), Q("telematic"), Q(kCf), out});
  EXPECT_EQ(r.rc, 3) << r;
  EXPECT_EQ(r.out.trimmed(), Q("Creazione file telematico annullata.")) << r;
  EXPECT_TRUE(r.err.contains(
      Q("  Non è presente il quadro IR: nella firma della dichiarazione il valore deve essere 0")))
      << r;
  EXPECT_FALSE(QFileInfo::exists(out));
  EXPECT_FALSE(QFileInfo::exists(CheckerResult()));
}

TEST_P(TCliTelematic, YesWritesTheFileWithTheSupplierDefaults) {
  SetDeclaration();
  PutCheckerResult();
  const QString out = m_root.filePath(Q("out.xml"));
  const TRun r = Run({Q("--yes"), Q("telematic"), Q(kCf), out});
  ASSERT_EQ(r.rc, 0) << r;
  EXPECT_EQ(r.out.trimmed(), Q("Creazione file telematico terminata con successo.")) << r;
  EXPECT_FALSE(QFileInfo::exists(CheckerResult()));

  QProcess lint;
  // xmllint must be on the path; it checks that the output is well-formed XML.
  lint.start(Q("xmllint"), {Q("--noout"), out});
  ASSERT_TRUE(lint.waitForFinished(30000));
  EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
  QFile f(out);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(f.readAll());
  // The file uses CRLF line endings; the supplier code defaults to kCf and the supplier type to 1.
  EXPECT_TRUE(
      text.contains(Q("\r\n      <tm:CodiceFiscaleFornitore>97123450583</tm:CodiceFiscaleFornitore>\r\n")));
  EXPECT_TRUE(text.contains(Q("\r\n<ir:TipoFornitore>1</ir:TipoFornitore>\r\n")));
  // The name is upper-cased, double quotes become apostrophes, "°" is dropped and &, < and > are
  // escaped: Istituto "Betulle" & <figli> N° 1 becomes ISTITUTO 'BETULLE' &amp; &lt;FIGLI&gt; N 1.
  EXPECT_TRUE(
      text.contains(Q("<ir:Denominazione>ISTITUTO 'BETULLE' &amp; &lt;FIGLI&gt; N 1</ir:Denominazione>")));
  EXPECT_TRUE(text.contains(Q("<ir:ValoreProduzione>1200</ir:ValoreProduzione>")));

  // The supplier defaults were saved with the declaration.
  const TRun get = Run({Q("get"), Q(kCf)});
  // The supplier type is stored as "01", while the file shows it as 1.
  EXPECT_TRUE(get.out.contains(Q("\"SIRAPTIPOFORNITORE\": \"01\""))) << get;
}

TEST_P(TCliTelematic, ImportedDeclarationWithTheSignatoryGetsItsFile) {
  // The clerk's road: the payroll of 2024 imported, then the cover answers no
  // import can know (the demo's own file). The rows IQ27 and IQ37-IQ47, which
  // the form does not show and the import leaves empty, stop nothing.
  TRun r = Run({Q("--yes"), Q("import"), Q(kCf), Q("--from"), Q("2024-01"), Q("--to"), Q("2024-12")});
  ASSERT_EQ(r.rc, 0) << r;
  r = Run({Q("set"), Q(kCf), Q(ZUR_SOURCE_DIR "/scripts/demo-data/frontespizio.json")});
  ASSERT_EQ(r.rc, 0) << r;
  // After import and cover data the checks find nothing: exit 0 and empty output.
  r = Run({Q("check"), Q(kCf)});
  EXPECT_EQ(r.rc, 0) << r;
  EXPECT_EQ(r.out.trimmed(), QString()) << r;
  const QString out = m_root.filePath(Q("USR/FR2024/Res/Dich/IRAP2025_97123450583.xml"));
  QDir().mkpath(QFileInfo(out).absolutePath());
  r = Run({Q("telematic"), Q(kCf), out});
  ASSERT_EQ(r.rc, 0) << r;
  QFile f(out);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(f.readAll());
  // The same figures as the in-process full-year import: 38395, 54054 and 4595.
  EXPECT_TRUE(text.contains(Q("<ir:RetribuzioniPersonaleDip>38395</ir:RetribuzioniPersonaleDip>")));
  EXPECT_TRUE(text.contains(Q("<ir:ValoreProduzione>54054</ir:ValoreProduzione>")));
  EXPECT_TRUE(text.contains(Q("<ir:Imposta>4595</ir:Imposta>")));
  EXPECT_TRUE(text.contains(Q("RSSMRA80A01H501U")));

  // A figure carried into IQ27 brings its rule back.
  const QString path = m_root.filePath(Q("iq27.json"));
  QFile json(path);
  ASSERT_TRUE(json.open(QIODevice::WriteOnly));
  json.write(R"({"cdsQuadroIK": {"FIKAMMONTARE27": 1}})");
  json.close();
  ASSERT_EQ(Run({Q("set"), Q(kCf), path}).rc, 0);
  r = Run({Q("check"), Q(kCf)});
  EXPECT_EQ(r.rc, 1) << r;
  EXPECT_TRUE(r.out.contains(Q("del rigo IQ27 deve essere uguale al campo IQ5"))) << r;
}

ZUR_INSTANTIATE_ENGINES(TCliTelematic);

} // namespace
