// Where the program reads and writes: a build tree in its own folder, an
// installed program (or a root it cannot write) in the user's folders, and
// the settings files in their order.
#include "platform/ZurError.h"
#include "platform/ZurOutputFile.h"
#include "platform/ZurPaths.h"
#include "platform/ZurSettings.h"
#include "platform/zurUGlobal.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

namespace {

QString Q(const char* text) {
  return QString::fromUtf8(text);
}

void Write(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write(bytes);
}

// Sets environment variables for one test and puts them back afterwards,
// together with the process's root and settings folder.
class TEnvGuard {
public:
  TEnvGuard() : m_root(zur::RootDir()) {}
  ~TEnvGuard() {
    for (const auto& [name, value] : m_saved)
      value.isNull() ? qunsetenv(name.constData()) : qputenv(name.constData(), value.toUtf8());
    zur::SetSystemConfigDir(QStringLiteral("/etc/zur24/"));
    zur::SetRootDir(m_root);
  }
  void Set(const char* name, const QString& value) {
    if (!m_saved.count(name))
      m_saved[name] = qEnvironmentVariableIsSet(name) ? qEnvironmentVariable(name) : QString();
    value.isNull() ? qunsetenv(name) : qputenv(name, value.toUtf8());
    zur::ResetPaths();
  }

private:
  QString m_root;
  std::map<QByteArray, QString> m_saved;
};

} // namespace

TEST(Paths, BuildTreeReadsAndWritesInItsOwnFolder) {
  QTemporaryDir t;
  QDir(t.path()).mkpath(Q("build/bin"));
  zur::TZurPathInputs in;
  in.executablePath = t.filePath(Q("build/bin/zur24-cli"));
  in.home = t.filePath(Q("home"));
  const zur::TZurPaths p = zur::ResolvePaths(in);
  const QString root = t.filePath(Q("build/"));
  EXPECT_FALSE(p.userFolders);
  EXPECT_EQ(p.root, root);
  EXPECT_EQ(p.sqliteDefault, root + Q("USR/FRDati/zur24.sqlite"));
  EXPECT_EQ(p.printDir, root + Q("USR/FR2024/Stp/"));
  EXPECT_EQ(p.telematicDir, root + Q("USR/FR2024/Res/Dich/"));
  EXPECT_EQ(p.payrollSettingsDir, root + Q("usr/qen/"));
  EXPECT_EQ(p.settingsFiles, QStringList{root + Q("etc/zur/zur24.ini")});
  EXPECT_TRUE(p.userData.isEmpty() && p.userConfig.isEmpty() && p.documents.isEmpty());

  // A --root folder the user may write is a build tree as well, whatever the
  // executable's own layout.
  QDir(t.path()).mkpath(Q("usr/share/zur24"));
  in.executablePath = t.filePath(Q("usr/bin/zur24-cli"));
  in.rootOverride = t.filePath(Q("mine"));
  const zur::TZurPaths own = zur::ResolvePaths(in);
  EXPECT_FALSE(own.userFolders);
  EXPECT_EQ(own.root, t.filePath(Q("mine/")));
}

TEST(Paths, InstalledProgramFindsItsDataBesideBinAndWritesInTheUserFolders) {
  QTemporaryDir t;
  QDir(t.path()).mkpath(Q("pkg/usr/bin"));
  QDir(t.path()).mkpath(Q("pkg/usr/share/zur24"));
  const QString home = t.filePath(Q("home"));
  zur::TZurPathInputs in;
  in.executablePath = t.filePath(Q("pkg/usr/bin/zur24"));
  in.home = home;
  in.systemConfigDir = t.filePath(Q("etc/zur24"));
  zur::TZurPaths p = zur::ResolvePaths(in);
  EXPECT_TRUE(p.userFolders);
  EXPECT_EQ(p.root, t.filePath(Q("pkg/usr/share/zur24/")));
  EXPECT_EQ(p.exeDir, t.filePath(Q("pkg/usr/bin/")));
  EXPECT_EQ(p.sqliteDefault, home + Q("/.local/share/zur24/zur24.sqlite"));
  EXPECT_EQ(p.printDir, home + Q("/Documents/IRAP 2025/Stampe/"));
  EXPECT_EQ(p.telematicDir, home + Q("/Documents/IRAP 2025/File telematici/"));
  EXPECT_EQ(p.payrollSettingsDir, home + Q("/.config/zur24/qen/"));
  EXPECT_EQ(p.settingsFiles,
            (QStringList{t.filePath(Q("etc/zur24/zur24.ini")), home + Q("/.config/zur24/zur24.ini")}));

  // The freedesktop variables, and the documents folder xdg-user-dirs records
  // (in the user's language); relative values are not valid and are ignored.
  Write(t.filePath(Q("config/user-dirs.dirs")), "# scritto da xdg-user-dirs-update\n"
                                                "XDG_DESKTOP_DIR=\"$HOME/Scrivania\"\n"
                                                "XDG_DOCUMENTS_DIR=\"$HOME/Documenti\"\n");
  in.xdgDataHome = t.filePath(Q("data"));
  in.xdgConfigHome = t.filePath(Q("config"));
  p = zur::ResolvePaths(in);
  EXPECT_EQ(p.sqliteDefault, t.filePath(Q("data/zur24/zur24.sqlite")));
  EXPECT_EQ(p.settingsFiles.last(), t.filePath(Q("config/zur24/zur24.ini")));
  EXPECT_EQ(p.printDir, home + Q("/Documenti/IRAP 2025/Stampe/"));
  in.xdgDocumentsDir = t.filePath(Q("carte"));
  EXPECT_EQ(zur::ResolvePaths(in).telematicDir, t.filePath(Q("carte/IRAP 2025/File telematici/")));
  in.xdgDataHome = Q("relativa/dati");
  EXPECT_EQ(zur::ResolvePaths(in).sqliteDefault, home + Q("/.local/share/zur24/zur24.sqlite"));

  // The installed data folder given as --root is still not written.
  in.rootOverride = t.filePath(Q("pkg/usr/share/zur24"));
  EXPECT_TRUE(zur::ResolvePaths(in).userFolders);
}

TEST(Paths, ARootTheUserCannotWriteSendsTheWritesToTheUserFolders) {
  QTemporaryDir t;
  const QString root = t.filePath(Q("sola-lettura"));
  QDir().mkpath(root + Q("/bin"));
  zur::TZurPathInputs in;
  in.executablePath = root + Q("/bin/zur24-cli");
  in.home = t.filePath(Q("home"));
  EXPECT_FALSE(zur::ResolvePaths(in).userFolders);
  // Read-only by its permission bits: also an administrator's account, who
  // could write anyway, keeps out of it.
  ASSERT_TRUE(QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                              QFileDevice::ReadGroup | QFileDevice::ExeGroup));
  const zur::TZurPaths p = zur::ResolvePaths(in);
  QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  EXPECT_TRUE(p.userFolders);
  EXPECT_EQ(p.root, root + Q("/"));
  EXPECT_EQ(p.sqliteDefault, t.filePath(Q("home/.local/share/zur24/zur24.sqlite")));
  EXPECT_EQ(p.settingsFiles.first(), root + Q("/etc/zur/zur24.ini")) << "its own settings stay in force";
}

// The process's own settings: the workstation's file, the user's file key by
// key over it, then ZUR24_DB and --db; the files a user may replace; the
// release notes seen once per user; the installed folders refused as outputs.
TEST(Paths, InstalledSettingsOverridesAndUserFiles) {
  QTemporaryDir t;
  TEnvGuard env;
  const QString root = t.filePath(Q("usr/share/zur24"));
  const QString home = t.filePath(Q("home"));
  QDir().mkpath(root);
  env.Set("HOME", home);
  env.Set("XDG_DATA_HOME", QString());
  env.Set("XDG_CONFIG_HOME", QString());
  env.Set("XDG_DOCUMENTS_DIR", QString());
  env.Set("ZUR24_DB", QString());
  env.Set("ZUR24_ENTRATEL_DIR", QString());
  zur::SetSystemConfigDir(t.filePath(Q("etc/zur24")));
  zur::SetRootDir(root);
  ASSERT_TRUE(zur::Paths().userFolders);

  EXPECT_EQ(zur::DatabaseUrl(), home + Q("/.local/share/zur24/zur24.sqlite"));
  EXPECT_EQ(zur::SettingsPath(), home + Q("/.config/zur24/zur24.ini"));
  const QString missing = zur::MissingDatabaseMessage(zur::DatabaseUrl());
  EXPECT_TRUE(missing.contains(Q("zur24-cli init --demo"))) << missing.toStdString();
  EXPECT_TRUE(missing.contains(t.filePath(Q("etc/zur24/zur24.ini (assente)")))) << missing.toStdString();

  const QString entratel = t.filePath(Q("Entratel"));
  QDir().mkpath(entratel);
  Write(t.filePath(Q("etc/zur24/zur24.ini")),
        "Database=postgresql://irap@server:5432/famiglia\nEntratelDir=" + entratel.toUtf8() + "\n");
  EXPECT_EQ(zur::DatabaseUrl(), Q("postgresql://irap@server:5432/famiglia"));
  Write(home + Q("/.config/zur24/zur24.ini"), "; solo per me\nDatabase=/prove/mio.sqlite\n");
  EXPECT_EQ(zur::DatabaseUrl(), Q("/prove/mio.sqlite"));
  EXPECT_EQ(zur::EntratelDir(), entratel + Q("/")) << "the user's file leaves the workstation's other keys";
  env.Set("ZUR24_DB", Q("/env.sqlite"));
  EXPECT_EQ(zur::DatabaseUrl(), Q("/env.sqlite"));
  EXPECT_EQ(zur::DatabaseUrl(Q("/cli.sqlite")), Q("/cli.sqlite"));
  env.Set("ZUR24_DB", QString());
  Write(home + Q("/.config/zur24/zur24.ini"), "Database\n");
  EXPECT_THROW(zur::DatabaseUrl(), EZurError) << "a damaged user file is not taken for no settings";

  // Data the user may replace for himself.
  const QString prev = Q("USR/FRDati/FR2023/TFRNT_FRONTESPIZIO.cds");
  EXPECT_EQ(zur::DataFile(prev), root + Q("/") + prev);
  Write(home + Q("/.local/share/zur24/") + prev, "<DATAPACKET/>");
  EXPECT_EQ(zur::DataFile(prev), home + Q("/.local/share/zur24/") + prev);

  // The release notes: the installed marker stays, each user sees them once.
  const QString marker = root + Q("/USR/FR2024/Res/NoteAgg/Check.txt");
  EXPECT_FALSE(zur::ReleaseNotesDue());
  Write(marker, "");
  EXPECT_TRUE(zur::ReleaseNotesDue());
  EXPECT_TRUE(zur::MarkReleaseNotesSeen());
  EXPECT_FALSE(zur::ReleaseNotesDue());
  EXPECT_TRUE(QFile::exists(marker));
  env.Set("HOME", t.filePath(Q("altro")));
  EXPECT_TRUE(zur::ReleaseNotesDue()) << "another user has not seen them";

  // Nothing of the installed program is an output, not even a folder of it
  // that a build tree would let the clerk write into.
  EXPECT_THROW(zur::CheckOutputPath(root + Q("/USR/FR2024/Res/Dich/IRAP2025.xml")), EZurError);
  EXPECT_THROW(zur::CheckOutputPath(root + Q("/stampa.pdf")), EZurError);
  EXPECT_NO_THROW(zur::CheckOutputPath(t.filePath(Q("altro/stampa.pdf"))));
}

TEST(Paths, BuildTreeReleaseNotesMarkerIsDeletedOnceShown) {
  QTemporaryDir t;
  TEnvGuard env;
  zur::SetRootDir(t.path());
  ASSERT_FALSE(zur::Paths().userFolders);
  const QString marker = t.filePath(Q("USR/FR2024/Res/NoteAgg/Check.txt"));
  Write(marker, "");
  EXPECT_TRUE(zur::ReleaseNotesDue());
  EXPECT_TRUE(zur::MarkReleaseNotesSeen());
  EXPECT_FALSE(QFile::exists(marker));
  EXPECT_FALSE(zur::ReleaseNotesDue());
  EXPECT_EQ(zur::DataFile(Q("ETC/ZUR/dev")), t.filePath(Q("ETC/ZUR/dev")));
}
