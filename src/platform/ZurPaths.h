#pragma once

#include <QString>
#include <QStringList>

// Where the program reads its data and where it writes.
//
// A build tree is the program root: the folder that holds bin/ holds the
// data too (USR/, etc/, usr/), and the program reads and writes there.
//
// An installed program keeps its data in share/zur24/ beside bin/ (the
// Debian package: /usr/bin and /usr/share/zur24), so it can be unpacked
// anywhere and still find it. It never writes there: what it writes goes to
// the folders of the user who runs it. The same holds for a program root the
// user cannot write (a build tree on a read-only disk, a --root folder
// without write permission).
//
// The rule, in order: the root is the --root folder when one is given, else
// <exe>/../share/zur24/ when that folder exists, else the parent of the
// executable's folder. The program writes into its root only when the root
// is not an installed data folder (<prefix>/share/zur24/) and the user may
// write it; otherwise it works in the user's folders.
namespace zur {

struct TZurPathInputs {
  QString executablePath; // the running program; empty: the current folder stands for its bin/
  QString rootOverride;   // --root; empty when not given
  // The user's environment; empty values take the freedesktop defaults.
  QString home;
  QString xdgDataHome;
  QString xdgConfigHome;
  QString xdgDocumentsDir;
  // The workstation's settings folder; tests give their own.
  QString systemConfigDir = QStringLiteral("/etc/zur24/");
};

struct TZurPaths {
  // True when the program writes into the user's folders, not into its root.
  bool userFolders = false;
  QString root;   // program root: the data is read from here (trailing slash)
  QString exeDir; // the folder of the executables (trailing slash)
  // Installed: $XDG_DATA_HOME/zur24/, $XDG_CONFIG_HOME/zur24/ and
  // $XDG_DOCUMENTS_DIR/IRAP 2025/; all three empty for a build tree.
  QString userData;
  QString userConfig;
  QString documents;
  // The settings files in the order they are read; a key of a later file
  // wins over the same key of an earlier one.
  QStringList settingsFiles;
  QString sqliteDefault;      // the default database, an SQLite file
  QString printDir;           // where the prints go
  QString telematicDir;       // where the telematic file is proposed
  QString payrollSettingsDir; // QenPar.ini
};

// The rule above, computed from its inputs alone (no global state).
TZurPaths ResolvePaths(const TZurPathInputs& inputs);

// The inputs of this process: the executable, the --root given with
// SetRootDir, the environment.
TZurPathInputs ProcessPathInputs();

// The paths of this process, computed once; SetRootDir and ResetPaths make
// them computed again.
const TZurPaths& Paths();
// Forgets the computed paths, so that a changed environment is read again
// (tests).
void ResetPaths();
// The workstation's settings folder (/etc/zur24/); tests give their own.
// Resets the paths.
void SetSystemConfigDir(const QString& dir);

// A file of the program's data that a user may replace for himself (the
// previous year's cover pages, the developer marker): the copy under the
// user's data folder with the same relative path when it exists, else the
// root's.
QString DataFile(const QString& relativePath);

// The release notes are shown once after an installation or update. In a
// build tree the marker USR/FR2024/Res/NoteAgg/Check.txt of the root says
// they are due and is deleted once shown; installed, the marker shipped with
// the program says they are due until this user has seen this version's
// notes, which is noted in the user's data folder.
bool ReleaseNotesDue();
// Notes the release notes as seen. False when the note could not be written
// (the marker cannot be deleted, the user's folder cannot be written);
// `failedPath` then names the file.
bool MarkReleaseNotesSeen(QString* failedPath = nullptr);

// The message of a default SQLite database that does not exist: where the
// program looked, which settings files it read, how to make a database or
// name a shared one.
QString MissingDatabaseMessage(const QString& path);

} // namespace zur
