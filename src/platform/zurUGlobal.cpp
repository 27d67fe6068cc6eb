#include "platform/zurUGlobal.h"

namespace zur {

QString ApplicationTitle() {
  return QStringLiteral("Modello IRAP/%1 Redd.%2").arg(QStringLiteral("2025"), QStringLiteral("24"));
}

const QStringList& CodeTableIndex() {
  static const QStringList names = {
      QStringLiteral("EVECC"),          QStringLiteral("TABA"),           QStringLiteral("TABB"),
      QStringLiteral("TABC"),           QStringLiteral("ONLUS"),          QStringLiteral("TABD"),
      QStringLiteral("CODATT"),         QStringLiteral("SOGG"),           QStringLiteral("CODREG"),
      QStringLiteral("TIPVER"),         QStringLiteral("CODALI"),         QStringLiteral("TFOR"),
      QStringLiteral("TTRUST"),         QStringLiteral("TAGREG"),         QStringLiteral("TTIPIMP"),
      QStringLiteral("TNORMREG"),       QStringLiteral("TESO"),           QStringLiteral("ANNOOPERAZIONE"),
      QStringLiteral("TIPOOPERAZIONE"), QStringLiteral("ZFU"),            QStringLiteral("TIPSOGGPREDICH"),
      QStringLiteral("TIPONORMA"),      QStringLiteral("FMGIU"),          QStringLiteral("DIMIMP"),
      QStringLiteral("SETTORE"),        QStringLiteral("TIPOSIEG"),       QStringLiteral("TIPOCOSTI"),
      QStringLiteral("TIPOAIUTO"),      QStringLiteral("TIPOEXT"),        QStringLiteral("DINT"),
      QStringLiteral("CODVERSOSP")};
  return names;
}

QString CodeTableName(int tag) {
  const QStringList& names = CodeTableIndex();
  return tag >= 1 && tag <= names.size() ? names.at(tag - 1) : QString();
}

} // namespace zur
