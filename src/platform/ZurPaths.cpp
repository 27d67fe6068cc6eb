#include "platform/ZurPaths.h"

#include "platform/ZurOutputFile.h"
#include "platform/zurUGlobal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStringDecoder>

#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace zur {

namespace {

QMutex g_mutex;
QString g_rootOverride;
QString g_systemConfigDir = QStringLiteral("/etc/zur24/");
std::optional<TZurPaths> g_paths;

QString WithSlash(QString dir) {
  if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
  return dir;
}

QString Folder(const QString& dir) {
  return WithSlash(QDir::cleanPath(QDir(dir).absolutePath()));
}

// Permission bits count as well as access(): an administrator may write
// anywhere, but a folder marked read-only was marked so on purpose.
bool UserMayWrite(const QString& dir) {
  struct stat st {};
  const QByteArray name = QFile::encodeName(dir);
  if (::stat(name.constData(), &st) != 0) return true; // made when first written
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 && ::access(name.constData(), W_OK) == 0;
}

bool IsInstalledDataFolder(const QString& root) {
  return QDir::cleanPath(root).endsWith(QLatin1String("/share/zur24"));
}

// The freedesktop base folders: an absolute value of the variable, else the
// default under the home folder.
QString BaseDir(const QString& value, const QString& home, const char* fallback) {
  if (QDir::isAbsolutePath(value)) return Folder(value);
  return Folder(home + QLatin1Char('/') + QLatin1String(fallback));
}

// The documents folder as xdg-user-dirs records it in user-dirs.dirs
// (XDG_DOCUMENTS_DIR="$HOME/Documenti"), else ~/Documents.
QString DocumentsDir(const TZurPathInputs& in, const QString& home, const QString& configBase) {
  if (QDir::isAbsolutePath(in.xdgDocumentsDir)) return Folder(in.xdgDocumentsDir);
  QFile file(configBase + QStringLiteral("user-dirs.dirs"));
  if (file.open(QIODevice::ReadOnly)) {
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (QString line : lines) {
      line = line.trimmed();
      if (!line.startsWith(QLatin1String("XDG_DOCUMENTS_DIR="))) continue;
      QString value = line.mid(int(qstrlen("XDG_DOCUMENTS_DIR="))).trimmed();
      if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        value = value.mid(1, value.size() - 2);
      if (value.startsWith(QLatin1String("$HOME"))) value = home + value.mid(5);
      if (QDir::isAbsolutePath(value)) return Folder(value);
    }
  }
  return Folder(home + QStringLiteral("/Documents"));
}

} // namespace

TZurPaths ResolvePaths(const TZurPathInputs& in) {
  TZurPaths p;
  const QString exe =
      in.executablePath.isEmpty() ? QString() : QFileInfo(QDir::cleanPath(in.executablePath)).absolutePath();
  p.exeDir = exe.isEmpty() ? Folder(QDir::currentPath()) : Folder(exe);
  const QString installedData = p.exeDir + QStringLiteral("../share/zur24");
  if (!in.rootOverride.isEmpty())
    p.root = Folder(in.rootOverride);
  else if (!exe.isEmpty() && QFileInfo(installedData).isDir())
    p.root = Folder(installedData);
  else
    p.root = exe.isEmpty() ? Folder(QDir::currentPath()) : RootDirFromExecutable(in.executablePath);

  const bool installed = IsInstalledDataFolder(p.root);
  p.userFolders = installed || !UserMayWrite(p.root);
  // A package carries no settings of its own; a build tree's stay in force
  // also when it is read-only.
  if (!installed) p.settingsFiles << p.root + QStringLiteral("etc/zur/zur24.ini");
  if (!p.userFolders) {
    p.sqliteDefault = p.root + QStringLiteral("USR/FRDati/zur24.sqlite");
    p.printDir = p.root + QLatin1String(kStpDir);
    p.telematicDir = p.root + QLatin1String(kDichDir);
    p.payrollSettingsDir = p.root + QStringLiteral("usr/qen/");
    return p;
  }

  const QString home = in.home.isEmpty() ? QDir::homePath() : in.home;
  const QString configBase = BaseDir(in.xdgConfigHome, home, ".config");
  p.userData = BaseDir(in.xdgDataHome, home, ".local/share") + QStringLiteral("zur24/");
  p.userConfig = configBase + QStringLiteral("zur24/");
  p.documents = DocumentsDir(in, home, configBase) + QStringLiteral("IRAP 2025/");
  p.settingsFiles << WithSlash(in.systemConfigDir) + QStringLiteral("zur24.ini")
                  << p.userConfig + QStringLiteral("zur24.ini");
  p.sqliteDefault = p.userData + QStringLiteral("zur24.sqlite");
  p.printDir = p.documents + QStringLiteral("Stampe/");
  p.telematicDir = p.documents + QStringLiteral("File telematici/");
  p.payrollSettingsDir = p.userConfig + QStringLiteral("qen/");
  return p;
}

TZurPathInputs ProcessPathInputs() {
  TZurPathInputs in;
  if (QCoreApplication::instance()) in.executablePath = QCoreApplication::applicationFilePath();
  {
    QMutexLocker lock(&g_mutex);
    in.rootOverride = g_rootOverride;
    in.systemConfigDir = g_systemConfigDir;
  }
  in.home = qEnvironmentVariable("HOME");
  in.xdgDataHome = qEnvironmentVariable("XDG_DATA_HOME");
  in.xdgConfigHome = qEnvironmentVariable("XDG_CONFIG_HOME");
  in.xdgDocumentsDir = qEnvironmentVariable("XDG_DOCUMENTS_DIR");
  return in;
}

const TZurPaths& Paths() {
  {
    QMutexLocker lock(&g_mutex);
    if (g_paths) return *g_paths;
  }
  TZurPaths computed = ResolvePaths(ProcessPathInputs());
  QMutexLocker lock(&g_mutex);
  if (!g_paths) g_paths = std::move(computed);
  return *g_paths;
}

void ResetPaths() {
  QMutexLocker lock(&g_mutex);
  g_paths.reset();
}

void SetSystemConfigDir(const QString& dir) {
  QMutexLocker lock(&g_mutex);
  g_systemConfigDir = dir;
  g_paths.reset();
}

// --- the program root of zurUGlobal.h ------------------------------------------------

QString RootDirFromExecutable(const QString& executablePath) {
  // The directory of the executable, then cut after its last separator.
  const QString exeDir = QFileInfo(QDir::cleanPath(executablePath)).absolutePath();
  const qsizetype cut = exeDir.lastIndexOf(QLatin1Char('/'));
  return cut < 0 ? QStringLiteral("/") : exeDir.left(cut + 1);
}

QString RootDir() {
  return Paths().root;
}

void SetRootDir(const QString& dir) {
  QMutexLocker lock(&g_mutex);
  g_rootOverride = dir.isEmpty() ? QString() : QDir(dir).absolutePath();
  g_paths.reset();
}

QString ExeDir() {
  const TZurPaths& p = Paths();
  // A root given with --root keeps its bin/ beside the data, as in a build tree.
  return p.userFolders && IsInstalledDataFolder(p.root) ? p.exeDir : p.root + QStringLiteral("bin/");
}

// --- files of the data that a user may replace ------------------------------------------

QString DataFile(const QString& relativePath) {
  const TZurPaths& p = Paths();
  if (p.userFolders && QFileInfo::exists(p.userData + relativePath)) return p.userData + relativePath;
  return p.root + relativePath;
}

namespace {
const char* const kNotesMarker = "USR/FR2024/Res/NoteAgg/Check.txt";
QString NotesSeenFile(const TZurPaths& p) {
  return p.userData + QStringLiteral("note-aggiornamento-viste-%1").arg(QStringLiteral(ZUR_VERSION));
}
} // namespace

bool ReleaseNotesDue() {
  const TZurPaths& p = Paths();
  if (!QFileInfo::exists(p.root + QLatin1String(kNotesMarker))) return false;
  return !p.userFolders || !QFileInfo::exists(NotesSeenFile(p));
}

bool MarkReleaseNotesSeen(QString* failedPath) {
  const TZurPaths& p = Paths();
  const QString marker = p.root + QLatin1String(kNotesMarker);
  if (!QFileInfo::exists(marker)) return true;
  QString target = marker;
  bool done = false;
  if (p.userFolders) {
    target = NotesSeenFile(p);
    try {
      QDir().mkpath(p.userData);
      WriteFileAtomically(target, QByteArray(), false);
      done = true;
    } catch (...) {
      done = false;
    }
  } else {
    done = QFile::remove(marker);
  }
  if (!done && failedPath) *failedPath = target;
  return done;
}

QString MissingDatabaseMessage(const QString& path) {
  const TZurPaths& p = Paths();
  QString text =
      QStringLiteral("Il database \"%1\" non esiste: crearlo con \"zur24-cli init\".\n"
                     "Per provare il programma con i dati dimostrativi: zur24-cli init --demo\n"
                     "Per usare un database condiviso (un server PostgreSQL), indicarlo con la chiave "
                     "Database= in un file di impostazioni, ad esempio\n"
                     "  Database=postgresql://utente:password@server:5432/nomedb\n"
                     "File di impostazioni letti (l'ultimo prevale):")
          .arg(QDir::toNativeSeparators(path));
  for (const QString& file : p.settingsFiles)
    text += QStringLiteral("\n  %1%2")
                .arg(file, QFileInfo::exists(file) ? QString() : QStringLiteral(" (assente)"));
  return text;
}

} // namespace zur
