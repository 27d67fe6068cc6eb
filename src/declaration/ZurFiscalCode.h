#pragma once

#include <QString>

// The agency's test of an Italian fiscal code, as the declaration's checks,
// "Nuovo" and zur24-cli apply it. Letters are compared without regard to case.
//
//   16 characters (a person): six letters of surname and name, two digits of
//   the year, the month letter (A B C D E H L M P R S T), two digits of the
//   day (1-31, 41-71 for a woman), a letter and three digits of the place of
//   birth, and the check letter worked out with the agency's table of odd and
//   even positions. Where two people would get the same code, the agency
//   replaces digits with the letters L M N P Q R S T U V (0 to 9) from the
//   right (omocodia): any digit position may hold one of them.
//   11 characters (an entity): eleven digits, the last the check digit of the
//   agency's algorithm (the digits in even positions doubled, less 9 above 9).
//   Any other length is not a fiscal code.
//
// Returns the reason a code is not valid, in Italian and lower case so that
// it reads inside a sentence ("carattere di controllo errato"), or an empty
// string for a valid code.
QString FiscalCodeError(const QString& code);

// True for a valid code.
inline bool IsValidFiscalCode(const QString& code) {
  return FiscalCodeError(code).isEmpty();
}

// The sentence that names a wrong code: "X non è un codice fiscale valido
// (reason)". Empty for a valid code.
QString FiscalCodeMessage(const QString& code);
