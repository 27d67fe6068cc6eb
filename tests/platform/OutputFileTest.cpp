// The rule every output of the program follows: what may be written, and a
// write that is whole or leaves the previous file as it was.
#include "platform/ZurError.h"
#include "platform/ZurOutputFile.h"
#include "platform/zurUGlobal.h"
#include "support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cctype>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Builds a QString from UTF-8, so the expected messages can hold letters such as "è".
QString Q(const char* text) {
  return QString::fromUtf8(text);
}

// Gives "<missing>" when the file cannot be opened, so a comparison fails visibly instead of
// matching an empty file.
QByteArray Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A failed ASSERT_TRUE here returns only from this helper; the calling test goes on.
void Write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// The reason of the refusal, or an empty text when the path was accepted.
QString Refusal(const QString& path) {
  // An accepted path gives a null QString, which callers compare with QString(). A refused one
  // must be a File error for the same path, with the shared prefix. Its whole message is returned
  // so the caller can look for the reason.
  try {
    zur::CheckOutputPath(path);
    return {};
  } catch (const EZurError& e) {
    EXPECT_EQ(e.kind(), EZurError::Kind::File);
    EXPECT_EQ(e.file(), path);
    EXPECT_TRUE(e.message().startsWith(Q("Impossibile scrivere il file ") + path + Q(": "))) << e.what();
    return e.message();
  }
}

// Hidden and system entries are listed too, so the dot-prefixed temporary files show up; "." and
// ".." are left out.
QStringList Entries(const QString& dir) {
  return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

TEST(OutputFile, InputsDevicesFoldersAndReadOnlyFilesAreRefused) {
  QTemporaryDir dir;
  // The root is process-wide; it is kept here and set back at the end for the tests that follow.
  const QString savedRoot = zur::RootDir();
  zur::SetRootDir(dir.path());
  // These folders copy the program's tree under the temporary root. Files below bin, etc/qen,
  // USR/FRDati and Res/CoordStp are expected to be refused as program files, while Res/Dich and
  // Stp stay writable.
  for (const char* folder : {"bin", "etc/qen", "USR/FRDati", "USR/FR2024/Res/CoordStp", "USR/FR2024/Res/Dich",
                             "USR/FR2024/Stp", "out"})
    QDir(dir.path()).mkpath(Q(folder));
  const QString db = dir.filePath(Q("out/zur24.sqlite"));
  Write(db, "SQLite format 3");
  // Once db is protected, its plain path, its "-journal" sibling, a symlink to it and a path
  // through ".." are all expected to be refused as the database.
  zur::ProtectInputFile(db);
  const QString readOnly = dir.filePath(Q("out/old.xml"));
  Write(readOnly, "earlier");
  // With only read bits for owner and group, the write is expected to be refused by the check
  // rather than tried.
  QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
  const QString fifo = dir.filePath(Q("out/pipe"));
  // A named pipe is not an ordinary file, so it is refused like /dev/null.
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  // The link's name looks like a print output, but it points at the database, and the database is
  // the reason given.
  QFile::link(db, dir.filePath(Q("out/link.pdf")));

  EXPECT_TRUE(Refusal(dir.filePath(Q("out"))).contains(Q("è una cartella")));
  EXPECT_TRUE(Refusal(Q("/dev/null")).contains(Q("non è un file ordinario")));
  EXPECT_TRUE(Refusal(fifo).contains(Q("non è un file ordinario")));
  EXPECT_TRUE(Refusal(readOnly).contains(Q("sola lettura")));
  EXPECT_TRUE(Refusal(db).contains(Q("database")));
  EXPECT_TRUE(Refusal(db + Q("-journal")).contains(Q("database")));
  EXPECT_TRUE(Refusal(dir.filePath(Q("out/link.pdf"))).contains(Q("database")));
  EXPECT_TRUE(Refusal(dir.filePath(Q("out/../out/zur24.sqlite"))).contains(Q("database")));
  EXPECT_TRUE(
      Refusal(dir.filePath(Q("USR/FR2024/Res/CoordStp/IRAP_mod.pdf"))).contains(Q("file del programma")));
  EXPECT_TRUE(Refusal(dir.filePath(Q("etc/qen/qen_QueryText.cds"))).contains(Q("file del programma")));
  EXPECT_TRUE(Refusal(dir.filePath(Q("bin/zur24-cli"))).contains(Q("file del programma")));
  EXPECT_TRUE(Refusal(dir.filePath(Q("USR/FRDati/x.pdf"))).contains(Q("file del programma")));
  // The outputs' own folders and any other ordinary file are fine.
  EXPECT_EQ(Refusal(dir.filePath(Q("USR/FR2024/Res/Dich/IRAP2025.xml"))), QString());
  EXPECT_EQ(Refusal(dir.filePath(Q("USR/FR2024/Stp/QuadroIK.pdf"))), QString());
  EXPECT_EQ(Refusal(dir.filePath(Q("out/new.pdf"))), QString());

  // A refused write changes nothing.
  EXPECT_THROW(zur::WriteOutputFile(readOnly, "new"), EZurError);
  EXPECT_THROW(zur::WriteOutputFile(db, "new"), EZurError);
  EXPECT_EQ(Read(readOnly), QByteArray("earlier"));
  EXPECT_EQ(Read(db), QByteArray("SQLite format 3"));
  zur::SetRootDir(savedRoot);
}

TEST(OutputFile, FullDiskKeepsThePreviousFileAndLeavesNoTemporary) {
  QTemporaryDir dir;
  const QString path = dir.filePath(Q("IRAP2025.xml"));
  Write(path, "earlier");
  // Owner read and write, 0600, is set here so the permission check further down can see it
  // carried over to the replaced file.
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  // 64 KiB is sixteen times the 4096-byte limit, so the write cannot fit.
  const QByteArray big(64 * 1024, 'x');
  for (const bool sync : {true, false}) {
    // The limit object lives for one pass of the loop, once with sync and once without. The whole
    // write further down runs outside it.
    zurtest::TFileSizeLimit full(4096);
    try {
      zur::WriteOutputFile(path, big, sync);
      ADD_FAILURE() << "a write past the limit succeeded";
    } catch (const EZurError& e) {
      EXPECT_TRUE(
          e.message().startsWith(Q("Impossibile scrivere il file ") + path + Q(": file troppo grande")))
          << e.what();
    }
  }
  EXPECT_EQ(Read(path), QByteArray("earlier"));
  // Only the output is left: no temporary file from either failed pass.
  EXPECT_EQ(Entries(dir.path()), QStringList{Q("IRAP2025.xml")});

  // A whole write replaces the file and keeps its permissions.
  zur::WriteOutputFile(path, big);
  EXPECT_EQ(Read(path), big);
  struct stat st {};
  ASSERT_EQ(stat(QFile::encodeName(path).constData(), &st), 0);
  // Masking with 0777 keeps only the permission bits, which must still be the 0600 set before.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(Entries(dir.path()), QStringList{Q("IRAP2025.xml")});
}

// A writer killed at its final rename leaves its temporary file beside the
// output. The next write to the folder removes it, and only it: temporary
// files of live writers, of another workstation on a shared folder and
// every other file stay.
TEST(OutputFile, TemporaryFileOfAKilledWriterGoesWithTheNextWrite) {
  QTemporaryDir dir;
  // A short-lived process gives a process id that is known to have ended once it is killed and
  // waited for.
  QProcess writer;
  writer.start(Q("sleep"), {Q("30")});
  ASSERT_TRUE(writer.waitForStarted());
  const QString gone = QString::number(writer.processId());
  writer.kill();
  ASSERT_TRUE(writer.waitForFinished());
  // The buffer is zeroed and one byte is held back, so the name stays terminated even if
  // gethostname truncates it.
  char name[256] = {};
  ASSERT_EQ(gethostname(name, sizeof name - 1), 0);
  QString host;
  // Only letters, digits and dots are kept, the form this host takes in the temporary names below.
  for (const char* p = name; *p; ++p)
    if (std::isalnum(static_cast<unsigned char>(*p)) || *p == '.') host += QLatin1Char(*p);
  // The parent of the test process is alive while the test runs.
  const QString alive = QString::number(getppid());

  // Both the pid-only form and the host-and-pid form, with this host and the ended pid, are
  // expected to be removed.
  const QStringList stale = {Q(".zurout-%1-0.tmp").arg(gone), Q(".zurout-%1-%2-3.tmp").arg(host, gone)};
  // A live pid on this host, another workstation's name, names outside the pattern and the output
  // itself must all survive.
  const QStringList kept = {Q(".zurout-%1-%2-1.tmp").arg(host, alive),
                            Q(".zurout-altrapostazione-%1-0.tmp").arg(gone), Q(".zurout-x.tmp"),
                            Q("appunti.tmp"), Q("IRAP2025.xml")};
  for (const QString& f : stale + kept)
    Write(dir.filePath(f), "parziale");
  zur::WriteOutputFile(dir.filePath(Q("IRAP2025.xml")), "intero");
  QStringList expected = kept, found = Entries(dir.path());
  // entryList order is unrelated to the order of the lists, so both are sorted before the
  // comparison.
  expected.sort();
  found.sort();
  EXPECT_EQ(found, expected);
  EXPECT_EQ(Read(dir.filePath(Q("IRAP2025.xml"))), QByteArray("intero"));
}

} // namespace
