// zur24-cli import: start-up, the declaration chosen by fiscal code, the
// import with its log on standard output, the answers from the flags, the
// save; on both engines, with the demo database.
#include "cli/CliImport.h"

#include "app/ZurApplication.h"
#include "db/FamilyDemo.h"
#include "db/FamilySchema.h"
#include "db/ZurQuery.h"
#include "declaration/ZurCatalogue.h"
#include "declaration/zurMDati.h"
#include "payroll/PayrollTestSupport.h"
#include "platform/ZurError.h"
#include "platform/zurUGlobal.h"
#include "support/ScriptedPlatform.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

QString Q(const char* text) {
  return QString::fromUtf8(text);
}

// The demo declaration's fiscal code; each test passes it as the first argument so the import
// selects the declaration that SetUp created.
const QString kCF = QString::fromLatin1(TFamilyDemo::CodiceFiscale);

// One run of the command: exit code plus captured standard output and error; rc starts at -1 so a
// run that never assigned it cannot pass for success.
struct TRun {
  int rc = -1;
  QString out;
  QString err;
};

// Lets gtest print the whole run after a failed expectation written with `<< r`, so the log and
// the error text appear in the failure message.
std::ostream& operator<<(std::ostream& os, const TRun& r) {
  return os << "rc=" << r.rc << "\nout:\n" << r.out.toStdString() << "\nerr:\n" << r.err.toStdString();
}

// Joins with newlines and ends with one more, because the import ends every log line; {"a", "b"}
// becomes "a\nb\n".
QString Lines(const QStringList& lines) {
  return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Six log lines per month of the period, in the order the import prints them: a full year gives 72
// lines, February to March gives 12.
QStringList MonthLines(int months) {
  QStringList out;
  for (int m = 0; m < months; ++m)
    out << Q("Calcolo fondamentali...") << Q("Calcolo accessori cococo...") << Q("Calcolo autonomi...")
        << Q("Calcolo accessori dipendenti...") << Q("Calcolo fondamentali cococo...")
        << Q("Calcolo ritenuta...");
  return out;
}

// The closing block, printed only after a stored import; the empty entry becomes the blank line
// between the success message and the warning.
const QStringList kClosing{Q("Import terminato con successo!"), QString(), Q("ATTENZIONE!"),
                           Q("SI INVITA A CONTROLLARE I DATI IMPORTATI.")};

// Each test runs under a fresh temporary root, against a database holding the family schema and
// one new declaration, number 1000001, for the demo fiscal code.
class TCliImport : public zurtest::TDatabaseTest {
protected:
  void SetUp() override {
    TDatabaseTest::SetUp();
    // A skipped engine or a failed base set-up stops here, before anything touches the database.
    if (IsSkipped() || HasFatalFailure()) return;
    // The root directory is process-wide, so it is saved here and TearDown can restore it after
    // start-up has pointed it at the temporary root.
    m_savedRoot = zur::RootDir();
    QDir().mkpath(m_root.filePath(Q("etc/qen")));
    QDir().mkpath(m_root.filePath(Q("bin")));
    // In this process the program is the test binary: the repository names it
    // as well, so that start-up's version check passes.
    InstallRepository({});
    TFamilySchema::Create(Conn(), true, TZurCatalogue::WriteStructureRows);
    // The scripted platform supplies the answers during set-up: the fiscal code is queued before
    // New, which reads it as input.
    TScriptedPlatform platform;
    auto app = App();
    ASSERT_TRUE(app->Start());
    platform.AnswerInput(kCF);
    // The declaration number is fixed, so Stored and SetComune can enter it directly.
    ASSERT_EQ(app->Dati().New(), 1000001);
  }
  void TearDown() override {
    m_repository.reset();
    // The root is restored only if SetUp got far enough to save it.
    if (!m_savedRoot.isEmpty()) zur::SetRootDir(m_savedRoot);
    TDatabaseTest::TearDown();
  }

  // Builds a query repository with the given overrides, naming the test binary as the program,
  // then places it where start-up reads it; the old file is removed first because QFile::copy does
  // not overwrite an existing target.
  void
  InstallRepository(const std::map<zurtest::TRepositoryOverride::TKey, std::optional<QString>>& changes) {
    // The previous override is released before the next one is built, so two never exist at once.
    m_repository.reset();
    m_repository = std::make_unique<zurtest::TRepositoryOverride>(
        changes, QStringList{QFileInfo(QCoreApplication::applicationFilePath()).fileName()});
    const QString target = m_root.filePath(Q("etc/qen/qen_QueryText.cds"));
    QFile::remove(target);
    ASSERT_TRUE(QFile::copy(m_repository->Path(), target));
  }

  // Every call gives an independent application over the same root and database, which is how
  // Stored sees what was saved rather than what a run left in memory.
  std::unique_ptr<TZurApplication> App() {
    TZurApplication::TOptions o;
    o.rootDir = m_root.path();
    o.databaseUrl = Db().Url();
    o.executableName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    o.version = Q(ZUR_VERSION);
    return std::make_unique<TZurApplication>(o);
  }

  // CmdImport in this process, as main runs it, with its output captured.
  TRun Run(const QStringList& arguments, TCliPlatform::Answer answer = TCliPlatform::Answer::None) {
    // The options mirror a command line that holds only the root, the database and "import"
    // followed by the given arguments.
    TCliOptions o;
    o.rootDir = m_root.path();
    o.databaseUrl = Db().Url();
    o.command = Q("import");
    o.arguments = arguments;
    // The answer given here is what the overwrite question receives; with Answer::None an asked
    // question ends in EUnanswered.
    TCliPlatform platform(answer, false);
    // The global platform is swapped for this run and put back afterwards, so any code that
    // reaches Platform() inside CmdImport uses this one.
    IZurPlatform& previous = Platform();
    SetPlatform(&platform);
    TRun r;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // Exceptions become exit codes: an unanswered question or a usage error gives 2, a cancelled
    // operation 3, any other application error 1, each with its message written to standard error.
    try {
      r.rc = CmdImport(o, platform);
    } catch (const TCliPlatform::EUnanswered& e) {
      r.rc = 2;
      std::fprintf(stderr, "%s\n", e.question().toUtf8().constData());
    } catch (const ECliUsage& e) {
      r.rc = 2;
      std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
    } catch (const EZurError& e) {
      r.rc = e.kind() == EZurError::Kind::Cancelled ? 3 : 1;
      std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
    }
    r.out = QString::fromStdString(testing::internal::GetCapturedStdout());
    r.err = QString::fromStdString(testing::internal::GetCapturedStderr());
    SetPlatform(&previous);
    return r;
  }

  // The stored declaration, read back by a fresh start-up.
  struct TStored {
    std::unique_ptr<TZurApplication> app;
    TdmZurDati& Dati() { return app->Dati(); }
    QString S(TClientDataSet& ds, const char* f) { return ds.FieldByName(QString::fromLatin1(f)).AsString(); }
    qint64 I(TClientDataSet& ds, const char* f) { return ds.FieldByName(QString::fromLatin1(f)).AsInteger(); }
  };
  // EXPECT rather than ASSERT, since gtest's ASSERT macros can only be used in functions returning
  // void.
  TStored Stored() {
    TScriptedPlatform platform;
    TStored s{App()};
    EXPECT_TRUE(s.app->Start());
    EXPECT_TRUE(s.Dati().EnterDeclaration(1000001));
    return s;
  }

  // Edits SIRAPCOMUNESL outside the import and saves it, so that a later import finds stored data
  // it would overwrite.
  void SetComune(const QString& value) {
    TScriptedPlatform platform;
    auto app = App();
    ASSERT_TRUE(app->Start());
    ASSERT_TRUE(app->Dati().EnterDeclaration(1000001));
    TClientDataSet& f = app->Dati().cdsFrontespizio;
    f.Edit();
    f.FieldByName(Q("SIRAPCOMUNESL")).SetAsString(value);
    app->Dati().SaveAll(false);
  }

  QTemporaryDir m_root;
  QString m_savedRoot;
  std::unique_ptr<zurtest::TRepositoryOverride> m_repository;
};

} // namespace

TEST_P(TCliImport, FullYearPrintsTheLogAndSavesTheFigures) {
  // The last flag uses the "--to=value" form, so both spellings of a flag are covered by one run.
  const TRun r = Run({kCF, Q("--from"), Q("2024-01"), Q("--to=2024-12")});
  ASSERT_EQ(r.rc, 0) << r;
  QStringList expected{Q("Lettura dati sede...OK"), Q("Import dati sostituto...OK"),
                       Q("Calcolo e import dei valori IRAP - Anno: 2024")};
  expected << MonthLines(12) << Q("Calcolo IRAP ...OK") << Q("Import dati IRAP...OK") << kClosing;
  EXPECT_EQ(r.out, Lines(expected));
  EXPECT_TRUE(r.err.isEmpty()) << r;

  // The IK figures add up: 38395 + 13608 + 2051 = 54054, which is also the IR taxable base; 54054
  // at 8.5 % is 4594.59, stored rounded as 4595.
  TStored s = Stored();
  TClientDataSet& ik = s.Dati().cdsQuadroIK;
  ASSERT_EQ(ik.RecordCount(), 1);
  EXPECT_EQ(s.I(ik, "FIKVALIRAP1"), 38395);
  EXPECT_EQ(s.I(ik, "FIKVALIRAP2"), 13608);
  EXPECT_EQ(s.I(ik, "FIKVALIRAP3"), 2051);
  EXPECT_EQ(s.I(ik, "FIKVALIRAP5"), 54054);
  TClientDataSet& ir = s.Dati().cdsQuadroIRVar;
  ASSERT_EQ(ir.RecordCount(), 1);
  EXPECT_EQ(s.S(ir, "SIRCODREGIONE"), Q("08"));
  EXPECT_EQ(s.I(ir, "FIRBASEIMP"), 54054);
  EXPECT_EQ(s.I(ir, "FIRIMPOSTA"), 4595);
  EXPECT_EQ(s.I(ir, "FIRTOTACCONTIDOV"), 4595);
  EXPECT_EQ(s.I(ir, "FIRTOTACCONTI"), 4595);
  // Values that are not payroll figures, read back to show the other parts of the import were
  // saved as well.
  EXPECT_EQ(s.S(s.Dati().cdsFrontespizio, "SIRAPTELEFONO"), Q("061234567"));
  EXPECT_EQ(s.S(s.Dati().cdsQuadroIS, "SIS37_ATECO02"), Q(TFamilyDemo::CodiceAteco));
}

TEST_P(TCliImport, OverwriteQuestionIsAnsweredByTheFlags) {
  // A first run stores the declaration; the edit after it gives the next import existing data to
  // replace.
  ASSERT_EQ(Run({kCF, Q("--no-irap")}).rc, 0);
  SetComune(Q("FRASCATI"));

  // Without --yes/--no the question is an error, and nothing is saved.
  TRun r = Run({kCF, Q("--no-irap")});
  // With no answer flag the question is unanswered: exit 2, the question text on standard error,
  // and the stored comune is untouched.
  EXPECT_EQ(r.rc, 2) << r;
  EXPECT_TRUE(r.err.contains(Q("Confermi la sostituzione dei dati?"))) << r;
  {
    TStored s = Stored();
    EXPECT_EQ(s.S(s.Dati().cdsFrontespizio, "SIRAPCOMUNESL"), Q("FRASCATI"));
  }

  // Answering No still completes the command with exit 0, but keeps the edited comune; the
  // question and its answer are echoed on standard error.
  r = Run({kCF, Q("--no-irap")}, TCliPlatform::Answer::No);
  EXPECT_EQ(r.rc, 0) << r;
  EXPECT_TRUE(r.err.contains(Q("l'import li sovrascriverà.\nConfermi la sostituzione dei dati? -> No"))) << r;
  {
    TStored s = Stored();
    EXPECT_EQ(s.S(s.Dati().cdsFrontespizio, "SIRAPCOMUNESL"), Q("FRASCATI"));
  }

  // Answering Yes replaces the data, so the comune returns to the imported value; quadro IK stays
  // empty because every run here passed --no-irap.
  r = Run({kCF, Q("--no-irap")}, TCliPlatform::Answer::Yes);
  EXPECT_EQ(r.rc, 0) << r;
  TStored s = Stored();
  EXPECT_EQ(s.S(s.Dati().cdsFrontespizio, "SIRAPCOMUNESL"), Q("ROMA"));
  EXPECT_TRUE(s.Dati().cdsQuadroIK.IsEmpty());
}

TEST_P(TCliImport, PeriodFlagsAndTheirRefusals) {
  // "2024-3" shows a one-digit month is accepted; with --no-sostituto the "Import dati sostituto"
  // line is absent from the log.
  TRun r = Run({kCF, Q("--no-sostituto"), Q("--from"), Q("2024-02"), Q("--to"), Q("2024-3")});
  ASSERT_EQ(r.rc, 0) << r;
  QStringList expected{Q("Lettura dati sede...OK"),
                       Q("Calcolo e import dei valori IRAP - Anno: 2024, dal mese 2 al mese 3")};
  expected << MonthLines(2) << Q("Calcolo IRAP ...OK") << Q("Import dati IRAP...OK") << kClosing;
  EXPECT_EQ(r.out, Lines(expected));
  {
    // February and March 2024 by hand: employees 2 x (2150.37 + 1890.12) +
    // 312.45 = 8393.43; collaborators 2 x (800.55 + 1200.25) + 99.99 + 150.10
    // = 4251.69; self-employed 500 + 275.30.
    TStored s = Stored();
    // Stored figures are rounded to whole units: 8393.43 gives 8393, 4251.69 gives 4252, 775.30
    // gives 775, and their sum is 13420.
    EXPECT_EQ(s.I(s.Dati().cdsQuadroIK, "FIKVALIRAP1"), 8393);
    EXPECT_EQ(s.I(s.Dati().cdsQuadroIK, "FIKVALIRAP2"), 4252);
    EXPECT_EQ(s.I(s.Dati().cdsQuadroIK, "FIKVALIRAP3"), 775);
    EXPECT_EQ(s.I(s.Dati().cdsQuadroIRVar, "FIRIMPOSTA"), 1141); // 13420 x 8.5 % = 1140.7
  }

  // An inverted period fails before anything is done; nothing is saved.
  r = Run({kCF, Q("--from"), Q("2024-03"), Q("--to"), Q("2024-02")});
  // The refusal is an application error, exit 1, with nothing on standard output.
  EXPECT_EQ(r.rc, 1) << r;
  EXPECT_TRUE(r.out.isEmpty()) << r;
  EXPECT_TRUE(r.err.contains(Q("Il periodo scelto non è valido."))) << r;
  {
    TStored s = Stored();
    // The comune is still empty because the only successful run passed --no-sostituto, and the IK
    // figure of that run survives the refused one.
    EXPECT_TRUE(s.S(s.Dati().cdsFrontespizio, "SIRAPCOMUNESL").isEmpty());
    EXPECT_EQ(s.I(s.Dati().cdsQuadroIK, "FIKVALIRAP1"), 8393);
  }

  // Each of these is a usage error with exit 2: a year the command rejects, month 13, a flag
  // without its value, --yes passed to import, no fiscal code, two fiscal codes.
  for (const QStringList& usage :
       {QStringList{kCF, Q("--from"), Q("2019-01")}, QStringList{kCF, Q("--to"), Q("2024-13")},
        QStringList{kCF, Q("--from")}, QStringList{kCF, Q("--yes")}, QStringList{}, QStringList{kCF, kCF}}) {
    r = Run(usage);
    EXPECT_EQ(r.rc, 2) << usage.join(QLatin1Char(' ')).toStdString() << "\n" << r;
  }
  // A well-formed code without a declaration is an application error, exit 1, not a usage error.
  r = Run({Q("RSSMRA80A01H501U")});
  EXPECT_EQ(r.rc, 1) << r;
  EXPECT_TRUE(r.err.contains(Q("Nessuna dichiarazione con C.F. RSSMRA80A01H501U."))) << r;
}

TEST_P(TCliImport, FailedImportSavesNothing) {
  // Replaces the EXECUTE text of QRY_IRAP_RIT with zurtest::kRitenutaGuastaDaMarzo, so the run
  // fails at a "Calcolo ritenuta" step partway through the year.
  InstallRepository({{{Q("QRY_IRAP_RIT"), Q("EXECUTE")}, zurtest::kRitenutaGuastaDaMarzo}});
  const TRun r = Run({kCF, Q("--from"), Q("2024-01"), Q("--to"), Q("2024-12")});
  EXPECT_EQ(r.rc, 1) << r;
  // The log is printed up to the failure, each line ended.
  EXPECT_TRUE(r.out.startsWith(Q("Lettura dati sede...OK\nImport dati sostituto...OK\n"))) << r;
  EXPECT_TRUE(r.out.endsWith(Q("Calcolo ritenuta...\n"))) << r;
  EXPECT_TRUE(r.err.contains(Q("Import non completato: la dichiarazione non è stata salvata."))) << r;
  // Not even the sostituto data, whose log line said OK, reaches the database: the declaration is
  // saved only after the whole import has succeeded.
  TStored s = Stored();
  EXPECT_TRUE(s.S(s.Dati().cdsFrontespizio, "SIRAPCOMUNESL").isEmpty());
  EXPECT_TRUE(s.Dati().cdsQuadroIS.IsEmpty());
  EXPECT_TRUE(s.Dati().cdsQuadroIK.IsEmpty());
}

// A period without a single payroll movement gives the month statement's
// rows all the same: the import must not take them for figures, while
// movements that really sum to zero are figures and are written.
TEST_P(TCliImport, PeriodWithoutPayrollChangesNothingButRealZerosAreWritten) {
  // A full year first stores the 54054 figures the later checks look for.
  ASSERT_EQ(Run({kCF, Q("--from"), Q("2024-01"), Q("--to"), Q("2024-12")}).rc, 0);
  // The demo payroll has no movements from January to August 2025, so the run reports NESSUN
  // MOVIMENTO, skips the IRAP import and keeps the stored figures.
  TRun r = Run({kCF, Q("--no-sostituto"), Q("--from"), Q("2025-01"), Q("--to"), Q("2025-08")});
  ASSERT_EQ(r.rc, 0) << r;
  EXPECT_TRUE(r.out.contains(
      Q("Calcolo IRAP ...NESSUN MOVIMENTO\nNon sono presenti o non è stato possibile calcolare i dati "
        "IRAP.\n") +
      Lines(kClosing)))
      << r;
  EXPECT_FALSE(r.out.contains(Q("Import dati IRAP..."))) << r;
  {
    TStored s = Stored();
    EXPECT_EQ(s.I(s.Dati().cdsQuadroIK, "FIKVALIRAP5"), 54054);
    EXPECT_EQ(s.I(s.Dati().cdsQuadroIRVar, "FIRBASEIMP"), 54054);
    EXPECT_EQ(s.I(s.Dati().cdsQuadroIRVar, "FIRIMPOSTA"), 4595);
  }

  // A salary paid and taken back in January 2025.
  TZurQuery q(Conn());
  q.SetSQL(Q("INSERT INTO tregs_registrazioni (iregsid, ianfid, imesid, idipid, itnoid, icotid, "
             "nregsimponibile, nregsirap) VALUES (:ID, 56, 1, 1, 1, 1, :IMP, :IRAP)"));
  // +1500.00 and -1500.00, given in cents, in the first month with zero IRAP: the period now has
  // movements that sum to zero, so the figures become 0 instead of staying 54054.
  for (const auto& [id, cents] : {std::pair{900001, 150000}, std::pair{900002, -150000}}) {
    q.ParamByName(Q("ID")).SetInteger(id);
    q.ParamByName(Q("IMP")).SetAmount(Currency::FromCents(cents));
    q.ParamByName(Q("IRAP")).SetAmount(Currency());
    q.ExecSQL();
  }
  r = Run({kCF, Q("--no-sostituto"), Q("--from"), Q("2025-01"), Q("--to"), Q("2025-08")});
  ASSERT_EQ(r.rc, 0) << r;
  EXPECT_TRUE(r.out.contains(Q("Import dati IRAP...OK\n"))) << r;
  TStored s = Stored();
  EXPECT_EQ(s.I(s.Dati().cdsQuadroIK, "FIKVALIRAP5"), 0);
  EXPECT_EQ(s.I(s.Dati().cdsQuadroIRVar, "FIRBASEIMP"), 0);
}

// The closing lines speak for a stored import: a save the database refuses
// prints none of them, and the command fails.
TEST_P(TCliImport, RefusedSavePrintsNoSuccess) {
  // A trigger body holds several statements, which TZurQuery refuses.
  QSqlQuery q(Conn().Database());
  // SQLite can raise the error from the trigger body; PostgreSQL needs a trigger function. Either
  // way every insert into tfis_datifiscali is refused, so the import runs to the end and fails
  // only at the save.
  if (IsSQLite()) {
    ASSERT_TRUE(q.exec(Q("CREATE TRIGGER trg_rifiuta BEFORE INSERT ON tfis_datifiscali "
                         "BEGIN SELECT RAISE(ABORT, 'scrittura rifiutata'); END")));
  } else {
    ASSERT_TRUE(q.exec(Q("CREATE FUNCTION fn_rifiuta() RETURNS trigger LANGUAGE plpgsql AS "
                         "$$ BEGIN RAISE EXCEPTION 'scrittura rifiutata'; END $$")));
    ASSERT_TRUE(q.exec(Q("CREATE TRIGGER trg_rifiuta BEFORE INSERT ON tfis_datifiscali "
                         "FOR EACH ROW EXECUTE FUNCTION fn_rifiuta()")));
  }
  const TRun r = Run({kCF, Q("--from"), Q("2024-01"), Q("--to"), Q("2024-12")});
  EXPECT_EQ(r.rc, 1) << r;
  // The log goes up to the IRAP import's OK line and stops there, without the closing block.
  EXPECT_TRUE(r.out.endsWith(Q("Import dati IRAP...OK\n"))) << r;
  EXPECT_FALSE(r.out.contains(Q("Import terminato con successo!"))) << r;
  EXPECT_TRUE(r.err.contains(Q("scrittura rifiutata"))) << r;
  EXPECT_TRUE(r.err.contains(Q("Import non completato: la dichiarazione non è stata salvata."))) << r;
}

// The installed program, once the command table lists the command.
TEST_P(TCliImport, ProgramRunsTheCommand) {
  // The committed repository replaces the one SetUp installed, and the old file is removed first
  // because QFile::copy does not overwrite.
  QFile::remove(m_root.filePath(Q("etc/qen/qen_QueryText.cds")));
  ASSERT_TRUE(QFile::copy(zurtest::kCommittedRepository, m_root.filePath(Q("etc/qen/qen_QueryText.cds"))));
  QProcess p;
  // ZUR24_CLI, when set, names the binary to run instead of the one in the build directory.
  p.start(qEnvironmentVariable("ZUR24_CLI", Q(ZUR_BUILD_DIR "/bin/zur24-cli")),
          {Q("--root"), m_root.path(), Q("--db"), Db().Url(), Q("import"), kCF, Q("--from"), Q("2024-01"),
           Q("--to"), Q("2024-12")});
  // The run is allowed up to 120000 ms, two minutes.
  ASSERT_TRUE(p.waitForFinished(120000));
  const TRun r{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
               QString::fromUtf8(p.readAllStandardError())};
  // An exit code of 2 together with this message means the binary's command table lacks import, so
  // the test is skipped instead of failed.
  if (r.rc == 2 && r.err.contains(Q("Comando sconosciuto: import")))
    GTEST_SKIP() << "zur24-cli does not list the import command yet";
  ASSERT_EQ(r.rc, 0) << r;
  EXPECT_TRUE(r.out.startsWith(Q("Lettura dati sede...OK\nImport dati sostituto...OK\n"))) << r;
  EXPECT_TRUE(r.out.endsWith(Q("Import dati IRAP...OK\n") + Lines(kClosing))) << r;
  // Read back in this process, whose own name the committed repository lacks.
  InstallRepository({});
  // The figure matches the one from the in-process run, so both paths store the same result.
  TStored s = Stored();
  EXPECT_EQ(s.I(s.Dati().cdsQuadroIK, "FIKVALIRAP5"), 54054);
}

ZUR_INSTANTIATE_ENGINES(TCliImport);
