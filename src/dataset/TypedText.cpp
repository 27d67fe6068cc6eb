/*
 * Reads and writes what a clerk types into date and number boxes. Two-digit years are taken as
 * 20xx, and points of thousands are dropped before the number is used.
 */
#include "dataset/TypedText.h"

#include <QRegularExpression>

namespace zur {

namespace {

TTypedDate Make(int day, int month, int year) {
  const QDate d(year, month, day);
  // The separated form also allows a four-digit year such as "3/4/0025", which is refused here.
  // QDate itself rejects days such as 31/04.
  if (!d.isValid() || year < 1000) return {TTypedDate::Kind::Invalid, {}};
  return {TTypedDate::Kind::Valid, d};
}

int FullYear(const QString& digits) {
  const int y = digits.toInt();
  // "25" gives 2025, so a two-digit year never means the 1900s.
  return digits.size() == 2 ? 2000 + y : y;
}

} // namespace

TTypedDate ParseTypedDate(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return {};
  static const QRegularExpression digitsOnly(QStringLiteral("^(\\d{2})(\\d{2})(\\d{2}|\\d{4})$"));
  static const QRegularExpression separated(
      QStringLiteral("^(\\d{1,2})([/.\\-])(\\d{1,2})\\2(\\d{2}|\\d{4})$"));
  if (const auto m = digitsOnly.match(t); m.hasMatch())
    return Make(m.captured(1).toInt(), m.captured(2).toInt(), FullYear(m.captured(3)));
  if (const auto m = separated.match(t); m.hasMatch())
    return Make(m.captured(1).toInt(), m.captured(3).toInt(), FullYear(m.captured(4)));
  return {TTypedDate::Kind::Invalid, {}};
}

QString FormatTypedDate(const QDate& date) {
  return date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

bool AcceptableTypedNumber(const QString& text, int decimals) {
  // With decimals 2, "1.234,56" and "12," pass, while "1,234" is refused. An empty text and "-"
  // pass too.
  const QString pattern =
      decimals > 0 ? QStringLiteral("-?[0-9.]*(,[0-9]{0,%1})?").arg(decimals) : QStringLiteral("-?[0-9.]*");
  const QRegularExpression re(QRegularExpression::anchoredPattern(pattern));
  return re.match(text).hasMatch();
}

QString CleanTypedNumber(const QString& text) {
  QString out = text.trimmed();
  out.remove(QLatin1Char('.'));
  return out;
}

} // namespace zur
