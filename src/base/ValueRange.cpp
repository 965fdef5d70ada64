#include "base/ValueRange.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "base/FatalError.h"
#include "base/OutputHandler.h"

namespace {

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
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text)
        Fatal("ERROR: \t%s <%s> of %s is not a number: it has to be %s", what.c_str(), text, origin.c_str(),
              Text().c_str());
    Check(value, text, what, origin);
    return value;
}

int ReadWholeNumber(const char* text, const std::string& what, const std::string& origin)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (end == text || errno == ERANGE || value < INT_MIN || value > INT_MAX)
        Fatal("ERROR: \t%s <%s> of %s is not a whole number from %d to %d", what.c_str(), text, origin.c_str(),
              INT_MIN, INT_MAX);
    return static_cast<int>(value);
}
