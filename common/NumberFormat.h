// The number pictures the program uses, with the regional separators.
#pragma once

#include <QString>

#include <cstdint>

// "000,000,000": nine digits with leading zeros and thousands separators.
// "###,###,###": thousands separators, no leading zeros; 0 gives "0".
// "###,##0": the same.
QString formatGrouped(uint64_t value, bool leadingZeros);
// "###0.00": at least one integer digit, always two decimals.
QString formatTwoDecimals(double value);
// "#0.###": at least one integer digit, up to three decimals without trailing zeros,
// the decimal separator always written.
QString formatUpToThreeDecimals(double value);
// Picture names as the program writes them: "000,000,000", "###,###,###", "###,##0",
// "###0.00", "#0.###".
QString formatNumber(double value, const QString& picture);
