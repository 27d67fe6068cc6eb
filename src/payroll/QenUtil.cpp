/*
 * Thin wrappers that send statement lookups to the shared query text. They also give the payroll's
 * directories: etc/qen/ under the root directory, and the settings directory from the paths.
 */
#include "payroll/QenUtil.h"

#include "payroll/nymCQueryText.h"
#include "platform/ZurPaths.h"
#include "platform/zurUGlobal.h"

#include <QDir>

void TQenUtil::AssignStatement(const QString& name, TZurQuery& query, const QString& kind) {
  QueryText().AssignStatement(name, query, 0, kind);
}

QString TQenUtil::StatementText(const QString& name, const QString& kind) {
  return QueryText().StatementText(name, kind);
}

QString TQenUtil::EtcDir() {
  return zur::RootDir() + QStringLiteral("etc/qen/");
}

QString TQenUtil::UserDir() {
  return zur::Paths().payrollSettingsDir;
}
