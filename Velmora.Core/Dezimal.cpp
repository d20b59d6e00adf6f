/*
 * Decimal arithmetic on a sign, a 96-bit integer mantissa and a scale from 0 to 28 that counts the
 * fraction digits. Operators bring their operands to a common scale, compute exactly in the
 * 256-bit Wide, and hand the result to Make, which rounds it back into range. FromParts then
 * checks the limits and builds the value. Make rounds half to even, while RoundAwayFromZero and
 * RoundSignificant round halves away from zero. Results that do not fit throw DezimalFehler.
 */
#include "Dezimal.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace Velmora::Core {
namespace {

// Intermediate results (an aligned sum, a full product) need more than the 96 bits of a stored
// mantissa; 256 bits cover every one of them with room to spare.
struct Wide {
    // Least significant limb first.
    std::array<std::uint64_t, 4> w{};

    static Wide From(UInt128 v) {
        Wide r;
        r.w[0] = static_cast<std::uint64_t>(v);
        r.w[1] = static_cast<std::uint64_t>(v >> 64);
        return r;
    }
    bool IsZero() const { return (w[0] | w[1] | w[2] | w[3]) == 0; }
    bool Fits96() const { return w[3] == 0 && w[2] == 0 && (w[1] >> 32) == 0; }
    UInt128 Low128() const { return (static_cast<UInt128>(w[1]) << 64) | w[0]; }
    bool IsOdd() const { return (w[0] & 1) != 0; }

    // The carry out of each limb moves into the next; one left after the top limb means that the
    // product exceeds 256 bits.
    void MulSmall(std::uint32_t m) {
        UInt128 carry = 0;
        for (auto& limb : w) {
            const UInt128 p = static_cast<UInt128>(limb) * m + carry;
            limb = static_cast<std::uint64_t>(p);
            carry = p >> 64;
        }
        if (carry != 0)
            throw DezimalFehler("Dezimalzahl außerhalb des Wertebereichs");
    }
    // The parameter doubles as the carry, so the loop ends at the first limb that does not
    // overflow.
    void AddSmall(std::uint64_t a) {
        for (auto& limb : w) {
            const UInt128 s = static_cast<UInt128>(limb) + a;
            limb = static_cast<std::uint64_t>(s);
            a = static_cast<std::uint64_t>(s >> 64);
            if (a == 0)
                return;
        }
        throw DezimalFehler("Dezimalzahl außerhalb des Wertebereichs");
    }
    // Long division from the top limb down, leaving the quotient in place and returning the
    // remainder. The remainder stays below d, so each partial quotient fits 64 bits. d must not be
    // zero.
    std::uint32_t DivSmall(std::uint32_t d) {
        UInt128 rem = 0;
        for (int i = 3; i >= 0; --i) {
            const UInt128 cur = (rem << 64) | w[static_cast<std::size_t>(i)];
            w[static_cast<std::size_t>(i)] = static_cast<std::uint64_t>(cur / d);
            rem = cur % d;
        }
        return static_cast<std::uint32_t>(rem);
    }
    void MulPow10(int k) {
        for (int i = 0; i < k; ++i)
            MulSmall(10);
    }
};

// The highest limb that differs decides, hence the walk from the top.
int Compare(const Wide& a, const Wide& b) {
    for (int i = 3; i >= 0; --i) {
        const auto x = a.w[static_cast<std::size_t>(i)];
        const auto y = b.w[static_cast<std::size_t>(i)];
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

// The last carry is dropped. Aligned operands stay below 2^190 (96 bits times at most 10^28), so
// there is none.
Wide Add(const Wide& a, const Wide& b) {
    Wide r;
    UInt128 carry = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const UInt128 s = static_cast<UInt128>(a.w[i]) + b.w[i] + carry;
        r.w[i] = static_cast<std::uint64_t>(s);
        carry = s >> 64;
    }
    return r;
}

// a - b for a >= b.
Wide Sub(const Wide& a, const Wide& b) {
    // With b < a guaranteed or both equal, no borrow is left at the end. Adding the borrow to a
    // limb of all ones wraps y to 0; the test y < borrow catches that case, which x < y alone
    // would miss.
    Wide r;
    std::uint64_t borrow = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const std::uint64_t x = a.w[i];
        const std::uint64_t y = b.w[i] + borrow;
        const bool under = y < borrow || x < y;
        r.w[i] = x - y;
        borrow = under ? 1 : 0;
    }
    return r;
}

Wide Mul(UInt128 a, UInt128 b) {
    const std::uint64_t x[2] = {static_cast<std::uint64_t>(a), static_cast<std::uint64_t>(a >> 64)};
    const std::uint64_t y[2] = {static_cast<std::uint64_t>(b), static_cast<std::uint64_t>(b >> 64)};
    Wide r;
    for (std::size_t i = 0; i < 2; ++i) {
        UInt128 carry = 0;
        for (std::size_t j = 0; j < 2; ++j) {
            // Cannot overflow: the largest product of two 64-bit limbs plus two more 64-bit values
            // is exactly 2^128 - 1.
            const UInt128 p = static_cast<UInt128>(x[i]) * y[j] + r.w[i + j] + carry;
            r.w[i + j] = static_cast<std::uint64_t>(p);
            carry = p >> 64;
        }
        r.w[i + 2] = static_cast<std::uint64_t>(carry);
    }
    return r;
}

// 128 bits hold powers up to 10^38; the callers here need at most 10^28.
UInt128 Pow10(int k) {
    UInt128 r = 1;
    for (int i = 0; i < k; ++i)
        r *= 10;
    return r;
}

// Zero counts as one digit; the largest mantissa, 2^96 - 1, has 29.
int DigitCount(UInt128 m) {
    int n = 1;
    while (m >= 10) {
        m /= 10;
        ++n;
    }
    return n;
}

// Brings an exact intermediate into range: drops fraction digits with round-half-to-even until the
// scale is at most 28 and the mantissa fits 96 bits. `sticky` says that nonzero digits were
// already cut off below the ones present.
Dezimal Make(bool negative, Wide m, int scale, bool sticky = false) {
    // The digit cut off most recently, or -1 when none is waiting to be rounded.
    int last = -1;
    while (scale > 0 && (scale > Dezimal::MaxScale || !m.Fits96())) {
        // Another digit is about to go, so the previous one now lies below the rounding position
        // and matters only as "something nonzero".
        if (last > 0)
            sticky = true;
        last = static_cast<int>(m.DivSmall(10));
        --scale;
        // Rounds once, after the last cut, because rounding at every digit would add up errors:
        // 0.449 cut to no digits would climb through 0.45 and 0.5 to 1.
        if (scale == 0 || (scale <= Dezimal::MaxScale && m.Fits96())) {
            // A lone 5 is a tie and goes to the even neighbour: 25 becomes 2 and 35 becomes 4.
            // With sticky set the rest is more than half, so 25 becomes 3.
            const bool up = last > 5 || (last == 5 && (sticky || m.IsOdd()));
            // Rounding up can push the mantissa to 2^96; the loop condition then takes off one
            // more digit, for which last and sticky start afresh.
            if (up)
                m.AddSmall(1);
            last = -1;
            sticky = false;
        }
    }
    // No fraction digits are left to drop, so the integer part itself is too large.
    if (scale < 0 || !m.Fits96())
        throw DezimalFehler("Dezimalzahl außerhalb des Wertebereichs");
    return Dezimal::FromParts(negative, m.Low128(), scale);
}

// Runs from the top limb down so that each limb takes the top bit of its lower neighbour before
// that one is shifted.
void ShiftLeft1(Wide& a) {
    for (std::size_t i = 3; i > 0; --i)
        a.w[i] = (a.w[i] << 1) | (a.w[i - 1] >> 63);
    a.w[0] <<= 1;
}

// Schoolbook binary division; the operands are at most 256 bits, so this stays cheap.
Wide DivMod(const Wide& n, const Wide& d, Wide& remainder) {
    // Brings down one bit of n at a time and subtracts d wherever it fits. d must not be zero,
    // which the callers check. The remainder is cleared before n is read, so it must not be the
    // same object as n or d.
    Wide q;
    remainder = Wide{};
    for (int bit = 255; bit >= 0; --bit) {
        ShiftLeft1(remainder);
        const auto limb = static_cast<std::size_t>(bit / 64);
        remainder.w[0] |= (n.w[limb] >> (bit % 64)) & 1;
        if (Compare(remainder, d) >= 0) {
            remainder = Sub(remainder, d);
            q.w[limb] |= std::uint64_t{1} << (bit % 64);
        }
    }
    return q;
}

// Rewrites a mantissa for a larger scale without changing the value: 1.5 is 15 at scale 1 and 150
// at scale 2. It needs to >= from, since a negative difference would multiply by nothing.
Wide Aligned(UInt128 m, int from, int to) {
    Wide w = Wide::From(m);
    w.MulPow10(to - from);
    return w;
}

} // namespace

// Negating the smallest int64 directly would overflow. Adding 1 first keeps the negation in range,
// and the 1 is given back in 128 bits.
Dezimal::Dezimal(std::int64_t value)
    : negative_(value < 0),
      mantissa_(value < 0 ? static_cast<UInt128>(-(value + 1)) + 1 : static_cast<UInt128>(value)) {}

// Enforces the limits on scale and mantissa, and drops the sign of a zero so that no negative zero
// arises here.
Dezimal Dezimal::FromParts(bool negative, UInt128 mantissa, int scale) {
    if (scale < 0 || scale > MaxScale || (mantissa >> 96) != 0)
        throw DezimalFehler("Dezimalzahl außerhalb des Wertebereichs");
    Dezimal d;
    d.negative_ = negative && mantissa != 0;
    d.scale_ = static_cast<std::uint8_t>(scale);
    d.mantissa_ = mantissa;
    return d;
}

// Accepts an optional sign, digits with at most one point, and an optional exponent, with nothing
// before or after. The digits go into m as an integer while exponent tracks the power of ten:
// "123.45" gives 12345 and -2.
Dezimal Dezimal::Parse(std::string_view text) {
    const auto invalid = [&] { return DezimalFehler("Keine Dezimalzahl: \"" + std::string(text) + "\""); };
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';

    // Up to 60 significant digits are kept; anything beyond can only matter as a rounding tie-breaker.
    constexpr int keepDigits = 60;
    Wide m;
    int kept = 0;
    long long exponent = 0;
    bool sticky = false;
    bool anyDigit = false;
    bool seenPoint = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && !seenPoint) {
            seenPoint = true;
            continue;
        }
        if (c < '0' || c > '9')
            break;
        anyDigit = true;
        const int digit = c - '0';
        // Leading zeros use up none of the kept digits, but after the point they still move the
        // exponent: "0.05" gives 5 and -2.
        if (kept == 0 && digit == 0) {
            if (seenPoint)
                --exponent;
            continue;
        }
        if (kept < keepDigits) {
            m.MulSmall(10);
            m.AddSmall(static_cast<std::uint64_t>(digit));
            ++kept;
            if (seenPoint)
                --exponent;
        } else {
            // A digit beyond the limit is not stored. If it stands before the point, the exponent
            // grows instead, so the magnitude stays right.
            sticky = sticky || digit != 0;
            if (!seenPoint)
                ++exponent;
        }
    }
    if (!anyDigit)
        throw invalid();
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool expNegative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            expNegative = text[i++] == '-';
        // An exponent sign or letter at the very end has no digits; "1e" and "1e+" are refused.
        if (i == text.size())
            throw invalid();
        // Capped at each step so that a long run of exponent digits cannot overflow.
        long long e = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            e = std::min(e * 10 + (text[i] - '0'), 100000LL);
        exponent += expNegative ? -e : e;
    }
    if (i != text.size())
        throw invalid();

    // A zero keeps its written fraction digits up to the largest scale, so "0.00" has scale 2; its
    // sign is dropped.
    if (m.IsZero())
        return FromParts(false, 0,
                         static_cast<int>(std::clamp(-exponent, 0LL, static_cast<long long>(MaxScale))));
    if (exponent >= 0) {
        // kept + exponent is the number of digits before the point. More than 29 can never fit and
        // is refused before multiplying; 29-digit values that are still too large fail in Make.
        if (kept + exponent > 29)
            throw DezimalFehler("Dezimalzahl außerhalb des Wertebereichs");
        m.MulPow10(static_cast<int>(exponent));
        return Make(negative, m, 0, sticky);
    }
    if (kept + exponent > 29)
        throw DezimalFehler("Dezimalzahl außerhalb des Wertebereichs");
    // With at most 60 digits kept, such a value is below 10^-340 and rounds to zero at any scale.
    // Returning here spares Make the long digit loop.
    if (-exponent > 400)
        return FromParts(false, 0, MaxScale);
    return Make(negative, m, static_cast<int>(-exponent), sticky);
}

// Throws for NaN and infinities, and through Parse for magnitudes beyond the range.
Dezimal Dezimal::FromDouble(double value, int significantDigits) {
    if (!std::isfinite(value))
        throw DezimalFehler("Keine endliche Zahl");
    // to_chars, unlike printf, ignores the process locale (a German one would write a decimal comma).
    char buffer[64];
    // Scientific precision counts the digits after the first one, hence the - 1: 1234.5 with three
    // significant digits is written "1.23e+03" and read back as 1230.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific,
                                      std::clamp(significantDigits, 1, 29) - 1);
    return Parse(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer))).Normalized();
}

std::string Dezimal::ToString() const {
    std::string digits;
    UInt128 m = mantissa_;
    // Runs at least once, so that zero yields the digit "0".
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(m % 10)));
        m /= 10;
    } while (m != 0);
    if (scale_ > 0) {
        // Pads until one digit stands before the point: mantissa 5 at scale 3 becomes "0005" and
        // then "0.005".
        if (digits.size() <= scale_)
            digits.insert(0, scale_ - digits.size() + 1, '0');
        digits.insert(digits.size() - scale_, 1, '.');
    }
    return IsNegative() ? "-" + digits : digits;
}

std::string Dezimal::Format(int maxFraction, char point) const {
    // maxFraction is an upper limit: trailing zeros go after rounding, so 2.50 with two digits
    // prints as 2.5.
    std::string text = RoundAwayFromZero(maxFraction).Normalized().ToString();
    if (const auto p = text.find('.'); p != std::string::npos)
        text[p] = point;
    return text;
}

// Goes through the text because from_chars gives the nearest double and ignores the locale.
double Dezimal::ToDouble() const {
    const auto text = ToString();
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// A value with no more than the wanted fraction digits comes back unchanged, without added zeros.
// The mantissa carries no sign, so rounding it up moves away from zero for negative values too:
// -2.345 to two digits is 234 remainder 5, giving -2.35.
Dezimal Dezimal::RoundAwayFromZero(int fraction) const {
    fraction = std::max(fraction, 0);
    if (scale_ <= fraction)
        return *this;
    const UInt128 divisor = Pow10(scale_ - fraction);
    UInt128 q = mantissa_ / divisor;
    if ((mantissa_ % divisor) * 2 >= divisor)
        ++q;
    return FromParts(negative_, q, fraction);
}

Dezimal Dezimal::RoundSignificant(int digits) const {
    digits = std::max(digits, 1);
    const int drop = DigitCount(mantissa_) - digits;
    if (mantissa_ == 0 || drop <= 0)
        return *this;
    const UInt128 divisor = Pow10(drop);
    UInt128 q = mantissa_ / divisor;
    if ((mantissa_ % divisor) * 2 >= divisor)
        ++q;
    // The dropped digits all lay in the fraction, so a smaller scale suffices: 0.01234 to two
    // digits is 12 at scale 3, or 0.012.
    if (drop <= scale_)
        return FromParts(negative_, q, scale_ - drop);
    // Digits before the point were dropped too and come back as zeros: 1234.5 to two digits leaves
    // 12, times 10^2 is 1200. Rounding up near the top of the range can throw here.
    Wide w = Wide::From(q);
    w.MulPow10(drop - scale_);
    return Make(negative_, w, 0);
}

Dezimal Dezimal::Normalized() const {
    UInt128 m = mantissa_;
    int s = scale_;
    // Only fraction zeros go: 2.50 becomes 2.5 and 0.00 becomes 0, but 100 stays as it is.
    while (s > 0 && m % 10 == 0) {
        m /= 10;
        --s;
    }
    return FromParts(negative_, m, s);
}

Dezimal Dezimal::operator-() const {
    return FromParts(!negative_, mantissa_, scale_);
}

Dezimal operator+(const Dezimal& a, const Dezimal& b) {
    // The larger scale is kept where the result fits, so 1.50 + 0.50 is 2.00.
    const int scale = std::max(a.scale_, b.scale_);
    const Wide x = Aligned(a.mantissa_, a.scale_, scale);
    const Wide y = Aligned(b.mantissa_, b.scale_, scale);
    if (a.IsNegative() == b.IsNegative())
        return Make(a.IsNegative(), Add(x, y), scale);
    // With opposite signs the smaller magnitude is taken from the larger, as Sub requires, and the
    // larger one gives the sign.
    const int c = Compare(x, y);
    if (c >= 0)
        return Make(a.IsNegative() && c != 0, Sub(x, y), scale);
    return Make(b.IsNegative(), Sub(y, x), scale);
}

Dezimal operator-(const Dezimal& a, const Dezimal& b) {
    return a + (-b);
}

Dezimal operator*(const Dezimal& a, const Dezimal& b) {
    // Scales add up: 2.5 * 2.5 is 625 at scale 2, or 6.25. The sum can reach 56, which Make cuts
    // back.
    return Make(a.IsNegative() != b.IsNegative(), Mul(a.mantissa_, b.mantissa_), a.scale_ + b.scale_);
}

Dezimal operator/(const Dezimal& a, const Dezimal& b) {
    if (b.IsZero())
        throw DezimalFehler("Division durch null");
    const bool negative = a.IsNegative() != b.IsNegative();
    int scale = a.scale_ - b.scale_;
    Wide n = Wide::From(a.mantissa_);
    // A negative scale moves into the dividend: 3 / 0.25 starts as 300 / 25 at scale 0.
    if (scale < 0) {
        n.MulPow10(-scale);
        scale = 0;
    }
    const Wide d = Wide::From(b.mantissa_);
    Wide r;
    Wide q = DivMod(n, d, r);
    // One digit beyond the largest scale lets Make round the last one half to even.
    while (!r.IsZero() && scale <= Dezimal::MaxScale && q.Fits96()) {
        // Each round appends one decimal digit: 1 / 8 starts with 0 remainder 1 and yields 1, 2
        // and 5, so 125 at scale 3. As r is below d, next is a single digit.
        r.MulPow10(1);
        Wide digit;
        const Wide next = DivMod(r, d, digit);
        r = digit;
        q.MulPow10(1);
        q.AddSmall(next.w[0]);
        ++scale;
    }
    // A remainder left over means that more nonzero digits follow, so a final 5 is no tie.
    return Make(negative, q, scale, !r.IsZero());
}

Dezimal operator%(const Dezimal& a, const Dezimal& b) {
    if (b.IsZero())
        throw DezimalFehler("Division durch null");
    const int scale = std::max(a.scale_, b.scale_);
    Wide r;
    DivMod(Aligned(a.mantissa_, a.scale_, scale), Aligned(b.mantissa_, b.scale_, scale), r);
    // The result takes the dividend's sign: -7.5 % 2 is 75 mod 20 = 15 at scale 1, so -1.5.
    return Make(a.IsNegative(), r, scale);
}

std::strong_ordering operator<=>(const Dezimal& a, const Dezimal& b) {
    if (a.IsNegative() != b.IsNegative())
        return a.IsNegative() ? std::strong_ordering::less : std::strong_ordering::greater;
    // Compared at a common scale, so 1.5 and 1.50 are equal although they print differently.
    const int scale = std::max(a.scale_, b.scale_);
    int c = Compare(Aligned(a.mantissa_, a.scale_, scale), Aligned(b.mantissa_, b.scale_, scale));
    // Of two negative values the one with the larger magnitude is the smaller.
    if (a.IsNegative())
        c = -c;
    return c < 0   ? std::strong_ordering::less
           : c > 0 ? std::strong_ordering::greater
                   : std::strong_ordering::equal;
}

} // namespace Velmora::Core
