/*
 * Turns text into numbers under strict rules and tests them against a range. DecimalText strips
 * blanks and checks the syntax; ParseDecimal and ParseWholeDecimal convert what it returns and
 * answer false on failure, while ValueRange::Read and ReadWholeNumber make that failure fatal.
 * Read then hands the number to Check, which can also be called directly for a value obtained
 * elsewhere. Above, AtLeast and Any start a range, and the const methods after them return changed
 * copies, so a range is built by chaining.
 */
#include "base/ValueRange.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cctype>
#include <cstdlib>
#include <string>

#include "base/FatalError.h"
#include "base/OutputHandler.h"

namespace {

// True for a blank that may surround a number.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The number part of text without the blanks around it, checked for decimal syntax; whole:
// digits only after the sign. Empty when the text is not such a number.
std::string DecimalText(const char* text, bool whole)
{
    // A null pointer counts as no number, so both parsers return false for it.
    if (text == nullptr)
        return std::string();
    const char* begin = text;
    while (IsBlank(*begin))
        ++begin;
    const char* end = begin + std::char_traits<char>::length(begin);
    // Stops at begin, so a text of blanks alone shrinks to nothing and is refused below for having
    // no digits.
    while (end > begin && IsBlank(end[-1]))
        --end;
    const char* c = begin;
    if (c < end && (*c == '+' || *c == '-'))
        ++c;
    int digits = 0;
    // isdigit is defined for EOF and the values of unsigned char; a plain char may be negative,
    // hence the cast.
    while (c < end && std::isdigit(static_cast<unsigned char>(*c))) {
        ++c;
        ++digits;
    }
    if (!whole) {
        // Digits are counted on both sides of the point, so "5." and ".5" pass while "." alone
        // fails the final test.
        if (c < end && *c == '.') {
            ++c;
            while (c < end && std::isdigit(static_cast<unsigned char>(*c))) {
                ++c;
                ++digits;
            }
        }
        // An exponent needs a digit before it: for "e5" this block is skipped and the final test
        // refuses the text.
        if (digits > 0 && c < end && (*c == 'e' || *c == 'E')) {
            ++c;
            if (c < end && (*c == '+' || *c == '-'))
                ++c;
            int exponentDigits = 0;
            while (c < end && std::isdigit(static_cast<unsigned char>(*c))) {
                ++c;
                ++exponentDigits;
            }
            if (exponentDigits == 0)
                return std::string();
        }
    }
    if (digits == 0 || c != end)
        return std::string();
    return std::string(begin, end);
}

// Shortest text that reads back as the same number ("0.5", "10", "1e-06").
std::string Number(double value)
{
    return StringFormat("%g", value);
}

} // namespace

ValueRange ValueRange::Above(double low)
{
    ValueRange r;
    r._low = low;
    r._hasLow = true;
    r._lowOpen = true;
    return r;
}

ValueRange ValueRange::AtLeast(double low)
{
    ValueRange r;
    r._low = low;
    r._hasLow = true;
    return r;
}

ValueRange ValueRange::Any()
{
    return ValueRange();
}

ValueRange ValueRange::AtMost(double high) const
{
    ValueRange r = *this;
    r._high = high;
    r._hasHigh = true;
    // Reset because the copied range may carry an open upper bound from Below. Below calls this
    // method first and opens the bound afterwards, so that order matters.
    r._highOpen = false;
    return r;
}

ValueRange ValueRange::Below(double high) const
{
    ValueRange r = AtMost(high);
    r._highOpen = true;
    return r;
}

ValueRange ValueRange::Unit(const std::string& unit) const
{
    ValueRange r = *this;
    r._unit = unit;
    return r;
}

bool ValueRange::Contains(double value) const
{
    if (!std::isfinite(value))
        return false;
    // Above(0) refuses 0 and AtLeast(0) accepts it. The comparisons are negated so that a bound
    // that is NaN would refuse the value instead of letting it through.
    if (_hasLow && (_lowOpen ? !(value > _low) : !(value >= _low)))
        return false;
    if (_hasHigh && (_highOpen ? !(value < _high) : !(value <= _high)))
        return false;
    return true;
}

std::string ValueRange::Text() const
{
    std::string text;
    if (_hasLow)
        text = _lowOpen ? "above " + Number(_low) : Number(_low) + " or more";
    // " and " joins two bounds; an upper bound alone reads "at most 10".
    if (_hasHigh)
        text += (text.empty() ? "" : " and ") + std::string(_highOpen ? "below " : "at most ") + Number(_high);
    if (text.empty())
        text = "a finite number";
    if (!_unit.empty())
        text += " [" + _unit + "]";
    return text;
}

void ValueRange::Check(double value, const std::string& text, const std::string& what,
                       const std::string& origin) const
{
    if (Contains(value))
        return;
    const std::string shown = text.empty() ? Number(value) : text;
    Fatal("ERROR: \t%s <%s> of %s is out of range: it has to be %s", what.c_str(), shown.c_str(),
          origin.c_str(), Text().c_str());
}

double ValueRange::Read(const char* text, const std::string& what, const std::string& origin) const
{
    double value = 0;
    if (!ParseDecimal(text, value))
        Fatal("ERROR: \t%s <%s> of %s is not a number: it has to be %s", what.c_str(), text, origin.c_str(),
              Text().c_str());
    Check(value, text, what, origin);
    return value;
}

int ReadWholeNumber(const char* text, const std::string& what, const std::string& origin)
{
    int value = 0;
    if (!ParseWholeDecimal(text, value))
        Fatal("ERROR: \t%s <%s> of %s is not a whole number from %d to %d", what.c_str(), text, origin.c_str(),
              INT_MIN, INT_MAX);
    return value;
}

bool ParseDecimal(const char* text, double& value)
{
    const std::string number = DecimalText(text, false);
    if (number.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    // DecimalText has already ruled out hexadecimal, "inf" and "nan", which strtod itself would
    // take. The end test below also refuses a number that strtod reads in part, as with "0.5"
    // under a locale whose decimal sign is a comma.
    const double parsed = std::strtod(number.c_str(), &end);
    // Overflow gives an infinity, underflow a value that lost its precision: both refused.
    if (errno == ERANGE || !std::isfinite(parsed) || end != number.c_str() + number.size())
        return false;
    value = parsed;
    return true;
}

bool ParseWholeDecimal(const char* text, int& value)
{
    const std::string number = DecimalText(text, true);
    if (number.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    // Parsed in a wider type so that 2147483648 arrives intact and fails the INT_MAX test; ERANGE
    // catches numbers too long even for long long.
    const long long parsed = std::strtoll(number.c_str(), &end, 10);
    if (errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX || end != number.c_str() + number.size())
        return false;
    value = static_cast<int>(parsed);
    return true;
}
