/*
 * Checks an Italian fiscal code. FiscalCodeError upper-cases the code, picks the person rule or
 * the entity rule by its length in UTF-16 units, and returns the first reason it finds.
 * FiscalCodeMessage puts that reason into a sentence with the code as typed.
 */
#include "declaration/ZurFiscalCode.h"

namespace {

// The digits' stand-ins of omocodia, 0 to 9.
constexpr char kOmocode[] = "LMNPQRSTUV";
// The month letters, January to December.
constexpr char kMonths[] = "ABCDEHLMPRST";
// The values of the characters in odd positions (1st, 3rd, ...): digits
// 0-9 share them with the letters A-J.
constexpr int kOdd[26] = {1,  0,  5, 7, 9, 13, 15, 17, 19, 21, 2,  4,  18,
                          20, 11, 3, 6, 8, 12, 14, 16, 10, 22, 25, 24, 23};

// Only ASCII A-Z count, so an accented capital is not a letter here.
bool IsUpperLatin(QChar c) {
  return c >= QLatin1Char('A') && c <= QLatin1Char('Z');
}
bool IsDigit(QChar c) {
  return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The digit a position holds, a stand-in letter read as its digit; -1 for
// anything else.
int DigitAt(const QString& code, int i) {
  const QChar c = code.at(i);
  if (IsDigit(c)) return c.unicode() - '0';
  for (int d = 0; d < 10; ++d)
    if (c == QLatin1Char(kOmocode[d])) return d;
  return -1;
}

QString PersonError(const QString& code) {
  // The indexes are zero-based; the messages add 1 to name the position.
  static constexpr int kLetters[] = {0, 1, 2, 3, 4, 5, 8, 11, 15};
  static constexpr int kDigits[] = {6, 7, 9, 10, 12, 13, 14};
  for (int i : kLetters)
    if (!IsUpperLatin(code.at(i))) return QStringLiteral("in posizione %1 serve una lettera").arg(i + 1);
  for (int i : kDigits)
    if (DigitAt(code, i) < 0) return QStringLiteral("in posizione %1 serve una cifra").arg(i + 1);
  if (!QByteArray(kMonths).contains(char(code.at(8).unicode())))
    return QStringLiteral("mese di nascita errato");
  const int day = DigitAt(code, 9) * 10 + DigitAt(code, 10);
  if (!((day >= 1 && day <= 31) || (day >= 41 && day <= 71)))
    return QStringLiteral("giorno di nascita errato");
  int sum = 0;
  for (int i = 0; i < 15; ++i) {
    const QChar c = code.at(i);
    const int index = IsDigit(c) ? c.unicode() - '0' : c.unicode() - 'A';
    sum += (i % 2 == 0) ? kOdd[index] : index;
  }
  // Example: a sum of 57 gives 57 % 26 = 5, so the check letter must be F.
  if (code.at(15).unicode() != 'A' + sum % 26) return QStringLiteral("carattere di controllo errato");
  return {};
}

QString EntityError(const QString& code) {
  for (const QChar c : code)
    if (!IsDigit(c)) return QStringLiteral("il codice di 11 caratteri deve avere solo cifre");
  int sum = 0;
  // Example: a 7 in an even position doubles to 14, less 9 gives 5. A sum of 30 wants check digit
  // 0, since the outer % 10 turns 10 into 0.
  for (int i = 0; i < 10; ++i) {
    int d = code.at(i).unicode() - '0';
    if (i % 2 == 1) {
      d *= 2;
      if (d > 9) d -= 9;
    }
    sum += d;
  }
  if ((10 - sum % 10) % 10 != code.at(10).unicode() - '0') return QStringLiteral("cifra di controllo errata");
  return {};
}

} // namespace

QString FiscalCodeError(const QString& code) {
  const QString upper = code.toUpper();
  if (upper.size() == 16) return PersonError(upper);
  if (upper.size() == 11) return EntityError(upper);
  return QStringLiteral("deve avere 16 caratteri o 11 cifre");
}

QString FiscalCodeMessage(const QString& code) {
  const QString error = FiscalCodeError(code);
  if (error.isEmpty()) return {};
  return code + QStringLiteral(" non è un codice fiscale valido (") + error + QLatin1Char(')');
}
