// The program's number pictures, written with the user's regional separators. Rounding
// works on the shortest decimal form of a value, so 1.005 rounds up as the user reads it.
#include "common/NumberFormat.h"

#include "platform/Regional.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

QString grouped(const std::string& digits, const QString& separator) {
    QString out;
    const size_t n = digits.size();
    for (size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += separator;
        out += QChar(digits[i]);
    }
    return out;
}

// |value| rounded half away from zero to `decimals` places, as integer digits and
// exactly `decimals` fraction digits.
void roundDecimal(double value, int decimals, std::string& whole, std::string& fraction) {
    char buf[1100]; // the longest fixed form of a double has 767 digits
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed);
    const std::string text =
        res.ec == std::errc() && res.ptr != buf ? std::string(buf, res.ptr) : std::string(1, '0');
    const size_t dot = text.find('.');
    whole = dot == std::string::npos ? text : text.substr(0, dot);
    std::string rest = dot == std::string::npos ? std::string() : text.substr(dot + 1);
    const bool up = rest.size() > size_t(decimals) && rest[size_t(decimals)] >= '5';
    rest.resize(size_t(decimals), '0');
    std::string all = whole + rest;
    if (up) {
        size_t i = all.size();
        while (i > 0) {
            --i;
            if (all[i] == '9') {
                all[i] = '0';
            } else {
                ++all[i];
                break;
            }
            if (i == 0) all.insert(all.begin(), '1');
        }
    }
    whole = all.substr(0, all.size() - size_t(decimals));
    fraction = all.substr(all.size() - size_t(decimals));
    const size_t firstDigit = whole.find_first_not_of('0');
    whole = firstDigit == std::string::npos ? "0" : whole.substr(firstDigit);
}

bool isZero(const std::string& whole, const std::string& fraction) {
    return whole == "0" && fraction.find_first_not_of('0') == std::string::npos;
}

QString decimalText(double value, int decimals, bool dropTrailingZeros) {
    if (!std::isfinite(value))
        return QString(); // no number to show; callers show nothing rather than garbage
    std::string whole, fraction;
    roundDecimal(value, decimals, whole, fraction);
    // A value that rounds to zero is shown without a sign.
    const bool negative = value < 0 && !isZero(whole, fraction);
    if (dropTrailingZeros) {
        const size_t last = fraction.find_last_not_of('0');
        fraction.resize(last == std::string::npos ? 0 : last + 1);
    }
    return (negative ? "-" : "") + QString::fromStdString(whole) + regionalSettings().sDecimal +
           QString::fromStdString(fraction);
}

} // namespace

QString formatGrouped(uint64_t value, bool leadingZeros) {
    std::string digits = std::to_string(value);
    if (leadingZeros && digits.size() < 9) digits.insert(0, 9 - digits.size(), '0');
    return grouped(digits, regionalSettings().sThousand);
}

QString formatTwoDecimals(double value) {
    return decimalText(value, 2, false);
}

QString formatUpToThreeDecimals(double value) {
    return decimalText(value, 3, true);
}

QString formatNumber(double value, const QString& picture) {
    if (picture == u"###0.00") return formatTwoDecimals(value);
    if (picture == u"#0.###") return formatUpToThreeDecimals(value);
    const bool zeros = picture == u"000,000,000";
    if (zeros || picture == u"###,###,###" || picture == u"###,##0") {
        if (!std::isfinite(value)) return QString();
        std::string whole, fraction;
        roundDecimal(value, 0, whole, fraction);
        uint64_t magnitude = 0;
        const auto res = std::from_chars(whole.data(), whole.data() + whole.size(), magnitude);
        QString digits = res.ec == std::errc() ? formatGrouped(magnitude, zeros)
                                               : grouped(whole, regionalSettings().sThousand);
        return (value < 0 && whole != "0" ? "-" : "") + digits;
    }
    // Not a picture of this program: the plain number, with the regional decimal sign.
    QString plain = decimalText(value, 6, true);
    const QString sign = regionalSettings().sDecimal;
    if (!sign.isEmpty() && plain.endsWith(sign)) plain.chop(sign.size());
    return plain;
}
