#pragma once

#include <QDate>
#include <QString>

// What the clerk types into a box, read the way a clerk means it. The window
// program's boxes use these, so that the rules live below the windows.
namespace zur {

// A typed date. Day, month and year in that order, either as digits alone
// ("30042025", or "300425" for 2025) or separated by '/', '.' or '-'
// ("30/04/2025", "30.04.2025", "3/4/2025"); blanks around are ignored.
struct TTypedDate {
  enum class Kind { Empty, Valid, Invalid };
  Kind kind = Kind::Empty;
  QDate date; // valid only for Kind::Valid
};
TTypedDate ParseTypedDate(const QString& text);

// The date as a box shows it: "30/04/2025".
QString FormatTypedDate(const QDate& date);

// What a number box takes as it is typed: digits, one leading minus, the
// points of thousands and, only when decimals > 0, one decimal comma followed
// by at most that many digits. A half-typed number ("-", "12,") passes.
bool AcceptableTypedNumber(const QString& text, int decimals);
// The number without its points of thousands: "1.234,5" reads "1234,5".
QString CleanTypedNumber(const QString& text);

} // namespace zur
