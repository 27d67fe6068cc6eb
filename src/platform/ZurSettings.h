#pragma once

#include <QString>

// Where the program finds its database and the tax agency's client program.
// Both come from the settings files (keys at the top of the file,
// "Database=" and "EntratelDir="), each overridable by the environment. A
// build tree reads <root>/etc/zur/zur24.ini; installed, /etc/zur24/zur24.ini
// (the workstation) and then $XDG_CONFIG_HOME/zur24/zur24.ini (the user),
// whose keys win (zur::Paths().settingsFiles).
namespace zur {

// The settings file of highest precedence: the one to edit.
QString SettingsPath();

// The database to use: the given override (zur24-cli --db) when not empty,
// else ZUR24_DB, else the settings files' Database, else the default SQLite
// file (<root>/USR/FRDati/zur24.sqlite in a build tree,
// $XDG_DATA_HOME/zur24/zur24.sqlite installed). A damaged ini file throws
// EZurError.
QString DatabaseUrl(const QString& override = {});
QString DefaultSqlitePath();

// The installation folder of the agency's client program (ZUR24_ENTRATEL_DIR,
// else the ini file's EntratelDir), with a trailing slash; empty when there is
// no such installation.
QString EntratelDir();

} // namespace zur
