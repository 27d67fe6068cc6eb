#include "declaration/ZurFiscalCode.h"

#include <gtest/gtest.h>

namespace {

struct TCase {
  const char* code;
  const char* error; // empty: valid
};

// Valid codes of people and entities, omocodic codes (digits replaced by
// L M N P Q R S T U V), lower case, and every way a code can be wrong.
constexpr TCase kCases[] = {
    {"RSSMRA80A01H501U", ""},
    {"RSSMRA70A01H501S", ""},
    {"CRSNNA75B41F205M", ""}, // a woman: day + 40
    {"BNCLRA80C41L219Z", ""},
    {"RSSMRA80A01H50MM", ""}, // omocodia: the last digit of the place
    {"RSSMRA7LA0MH5LMY", ""}, // omocodia on most digit positions
    {"rssmra80a01h501u", ""}, // lower case
    {"RsSmRa70A01h501s", ""},
    {"97123450583", ""},
    {"80012345676", ""},
    {"01234567897", ""},
    {"RSSMRA70A01H501X", "carattere di controllo errato"},
    {"RSSMRA80A01H501V", "carattere di controllo errato"},
    {"RSSMRA80F01H501U", "mese di nascita errato"},
    {"RSSMRA80A32H501U", "giorno di nascita errato"},
    {"RSSMRA80A00H501U", "giorno di nascita errato"},
    {"RSSMRA80A72H501U", "giorno di nascita errato"},
    {"RSSMRA8WA01H501U", "in posizione 8 serve una cifra"},
    {"RSSMR480A01H501U", "in posizione 6 serve una lettera"},
    {"RSSMRA80A01H501?", "in posizione 16 serve una lettera"},
    {"80012345678", "cifra di controllo errata"},
    {"97123450584", "cifra di controllo errata"},
    {"9712345058A", "il codice di 11 caratteri deve avere solo cifre"},
    {"12345", "deve avere 16 caratteri o 11 cifre"},
    {"12", "deve avere 16 caratteri o 11 cifre"},
    {"", "deve avere 16 caratteri o 11 cifre"},
    {"RSSMRA80A01H501UX", "deve avere 16 caratteri o 11 cifre"},
};

TEST(FiscalCode, TableOfValidOmocodicLowerCaseAndWrongCodes) {
  for (const TCase& c : kCases) {
    const QString code = QString::fromUtf8(c.code);
    EXPECT_EQ(FiscalCodeError(code), QString::fromUtf8(c.error)) << c.code;
    EXPECT_EQ(IsValidFiscalCode(code), *c.error == 0) << c.code;
  }
  EXPECT_EQ(
      FiscalCodeMessage(QStringLiteral("RSSMRA70A01H501X")),
      QStringLiteral("RSSMRA70A01H501X non è un codice fiscale valido (carattere di controllo errato)"));
  EXPECT_TRUE(FiscalCodeMessage(QStringLiteral("97123450583")).isEmpty());
}

} // namespace
