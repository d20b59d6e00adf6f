#pragma once

#include <compare>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Velmora::Core {

__extension__ typedef unsigned __int128 UInt128;

/// A value outside the decimal's range, or text that is no decimal number.
class DezimalFehler : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Exact decimal: a 96-bit unsigned mantissa, a sign and a scale of 0 to 28 digits after the point.
/// The scale is part of the value's written form (1.50 stays 1.50) but not of its numeric value,
/// so 1.5 == 1.50.
class Dezimal {
public:
    static constexpr int MaxScale = 28;

    constexpr Dezimal() = default;
    Dezimal(std::int64_t value); // NOLINT: implicit from integers is what callers of amounts expect

    /// Plain or exponent notation ("1.50", "-3", "1.5E+3", "0E-10"). More digits than fit are
    /// rounded half to even; an integer part beyond 96 bits is an overflow.
    static Dezimal Parse(std::string_view text);

    /// The nearest decimal with at most `significantDigits` significant digits, without trailing
    /// zeros (12.3f with 7 digits gives 12.3, 0.1 with 15 gives 0.1).
    static Dezimal FromDouble(double value, int significantDigits);

    static Dezimal FromParts(bool negative, UInt128 mantissa, int scale);

    /// Plain notation with the value's own scale: 1.50, 100, -0.003.
    std::string ToString() const;

    /// At most `maxFraction` digits after the point, rounded half away from zero, trailing zeros
    /// dropped: the ".##" family of display formats.
    std::string Format(int maxFraction, char point = '.') const;

    double ToDouble() const;

    /// Rounds half away from zero to at most `digits` significant digits.
    Dezimal RoundSignificant(int digits) const;
    /// Rounds half away from zero to at most `fraction` digits after the point.
    Dezimal RoundAwayFromZero(int fraction) const;
    /// The same value with trailing fraction zeros removed.
    Dezimal Normalized() const;

    bool IsNegative() const { return negative_ && mantissa_ != 0; }
    bool IsZero() const { return mantissa_ == 0; }
    int Scale() const { return scale_; }
    UInt128 Mantissa() const { return mantissa_; }

    friend Dezimal operator+(const Dezimal& a, const Dezimal& b);
    friend Dezimal operator-(const Dezimal& a, const Dezimal& b);
    friend Dezimal operator*(const Dezimal& a, const Dezimal& b);
    /// The quotient with the fewest digits after the point that hold it exactly (at least the
    /// dividend's scale minus the divisor's), else rounded half to even to what fits; a zero divisor
    /// is an error.
    friend Dezimal operator/(const Dezimal& a, const Dezimal& b);
    /// The exact remainder of the truncated division, with the dividend's sign; a zero divisor is an
    /// error.
    friend Dezimal operator%(const Dezimal& a, const Dezimal& b);
    Dezimal operator-() const;
    Dezimal& operator+=(const Dezimal& b) { return *this = *this + b; }

    friend bool operator==(const Dezimal& a, const Dezimal& b) { return (a <=> b) == 0; }
    friend std::strong_ordering operator<=>(const Dezimal& a, const Dezimal& b);

private:
    bool negative_ = false;
    std::uint8_t scale_ = 0;
    UInt128 mantissa_ = 0;
};

} // namespace Velmora::Core
