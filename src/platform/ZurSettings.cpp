#include "platform/ZurSettings.h"

#include "platform/IniFile.h"
#include "platform/ZurPaths.h"

#include <QDir>
#include <QFileInfo>

namespace zur {

namespace {

// The key of the last settings file that gives it a value: the user's file
// over the workstation's, the workstation's over the program's.
QString FromIni(const QString& key) {
  QString value;
  for (const QString& path : Paths().settingsFiles) {
    TIniFile ini(path);
    ini.Load();
    const QString own = ini.ReadString(QString(), key);
    if (!own.isEmpty()) value = own;
  }
  return value;
}

} // namespace

QString SettingsPath() {
  return Paths().settingsFiles.constLast();
}

QString DefaultSqlitePath() {
  return Paths().sqliteDefault;
}

QString DatabaseUrl(const QString& override) {
  if (!override.isEmpty()) return override;
  const QString env = qEnvironmentVariable("ZUR24_DB");
  if (!env.isEmpty()) return env;
  const QString fromIni = FromIni(QStringLiteral("Database"));
  return fromIni.isEmpty() ? DefaultSqlitePath() : fromIni;
}

QString EntratelDir() {
  QString dir = qEnvironmentVariable("ZUR24_ENTRATEL_DIR");
  if (dir.isEmpty()) dir = FromIni(QStringLiteral("EntratelDir"));
  if (dir.isEmpty() || !QFileInfo(dir).isDir()) return {};
  dir = QDir(dir).absolutePath();
  return dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
}

} // namespace zur
