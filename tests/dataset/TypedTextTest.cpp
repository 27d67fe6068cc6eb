// Dates as the clerk types them into a date box.
#include "dataset/TypedText.h"

#include <gtest/gtest.h>

namespace {

using zur::TTypedDate;

TEST(TypedText, DatesTypedInEveryUsualWay) {
  const QDate expected(2025, 4, 30);
  for (const char* text : {"30042025", "30/04/2025", "30.04.2025", "30-04-2025", " 30/4/2025 ", "300425"}) {
    const TTypedDate d = zur::ParseTypedDate(QString::fromLatin1(text));
    EXPECT_EQ(d.kind, TTypedDate::Kind::Valid) << text;
    EXPECT_EQ(d.date, expected) << text;
  }
  EXPECT_EQ(zur::ParseTypedDate(QStringLiteral("3/4/2025")).date, QDate(2025, 4, 3));
  EXPECT_EQ(zur::ParseTypedDate(QString()).kind, TTypedDate::Kind::Empty);
  EXPECT_EQ(zur::ParseTypedDate(QStringLiteral("  ")).kind, TTypedDate::Kind::Empty);
  // Impossible dates, half-typed dates and mixed separators are no dates.
  for (const char* text : {"31022025", "00/13/2025", "29/02/2023", "3004202", "30/04", "30/04.2025",
                           "0/1/2025", "30/04/0025", "ab/cd/efgh", "300420255"})
    EXPECT_EQ(zur::ParseTypedDate(QString::fromLatin1(text)).kind, TTypedDate::Kind::Invalid) << text;
  EXPECT_EQ(zur::ParseTypedDate(QStringLiteral("29/02/2024")).date, QDate(2024, 2, 29));
  EXPECT_EQ(zur::FormatTypedDate(expected), QStringLiteral("30/04/2025"));
  EXPECT_EQ(zur::FormatTypedDate(QDate()), QString());
}

TEST(TypedText, NumbersTakeWhatTheirFieldHolds) {
  for (const char* ok : {"", "-", "1234", "-1234", "1.234", "1.234.567"})
    for (int decimals : {0, 2})
      EXPECT_TRUE(zur::AcceptableTypedNumber(QString::fromLatin1(ok), decimals)) << ok << decimals;
  for (const char* ok : {"12,", "12,5", "-1.234,56", ",5"})
    EXPECT_TRUE(zur::AcceptableTypedNumber(QString::fromLatin1(ok), 2)) << ok;
  // No comma without decimals, no third decimal, one leading minus only, no letters.
  for (const char* bad : {"12,5", "12,"})
    EXPECT_FALSE(zur::AcceptableTypedNumber(QString::fromLatin1(bad), 0)) << bad;
  for (const char* bad : {"1,234", "12,5,6", "1-2", "--1", "12a", "1e5", " 12", "+12"})
    EXPECT_FALSE(zur::AcceptableTypedNumber(QString::fromLatin1(bad), 2)) << bad;
  EXPECT_EQ(zur::CleanTypedNumber(QStringLiteral("1.234")), QStringLiteral("1234"));
  EXPECT_EQ(zur::CleanTypedNumber(QStringLiteral("-1.234,56")), QStringLiteral("-1234,56"));
}

} // namespace
