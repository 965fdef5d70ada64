#ifndef ZEN_BASE_VALUERANGE_H
#define ZEN_BASE_VALUERANGE_H

#include <string>

// The valid range of a number read from an option or an input file. Every range requires a
// finite number; a bound may be open ("above 0") or closed ("0 or more", "at most 10").
// Read() takes only a text that is a decimal number as a whole (ParseDecimal) and refuses any
// other text and a value outside the range, with an ERROR naming the value, where it came from and
// the range, e.g. "ERROR: \tthe desired speed mu <-1> of option -v is out of range: it has to
// be above 0 and at most 10 [m/s]".
class ValueRange {
public:
    static ValueRange Above(double low);   // > low
    static ValueRange AtLeast(double low); // >= low
    static ValueRange Any();               // every finite number
    ValueRange AtMost(double high) const;  // and <= high
    ValueRange Below(double high) const;   // and < high
    ValueRange Unit(const std::string& unit) const; // shown after the range, e.g. "m/s"

    bool Contains(double value) const;
    // "above 0 and at most 10 [m/s]"
    std::string Text() const;

    // what: "the desired speed mu"; origin: "option -v", "<v0> in file <ini.xml>".
    double Read(const char* text, const std::string& what, const std::string& origin) const;
    // For a value computed or read elsewhere: fatal when outside the range; text is the value
    // as the user wrote it (or as printed when empty).
    void Check(double value, const std::string& text, const std::string& what, const std::string& origin) const;

private:
    double _low = 0;
    double _high = 0;
    bool _hasLow = false;
    bool _lowOpen = false;
    bool _hasHigh = false;
    bool _highOpen = false;
    std::string _unit;
};

// A whole number in the range of int (ParseWholeDecimal); any other text, or one beyond the
// range of int, is fatal with the same kind of message ("... is not a whole number from
// -2147483648 to 2147483647").
int ReadWholeNumber(const char* text, const std::string& what, const std::string& origin);

// Strict reading of numbers from options and input files. The text must be one decimal number
// as a whole, blanks around it allowed: an optional sign, digits with an optional fraction and
// an optional exponent. Refused (false, value untouched): an empty text, trailing characters
// ("3abc"), hexadecimal ("0x1A"), "inf", "nan", a value beyond the range of a double ("1e999")
// and one too small to keep its precision ("1e-320"; an exact 0 is fine).
bool ParseDecimal(const char* text, double& value);
// The same for a whole number (sign and digits only) within the range of int.
bool ParseWholeDecimal(const char* text, int& value);

#endif
