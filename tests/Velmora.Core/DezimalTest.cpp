/*
 * Sends decimal text through Dezimal::Parse, the operators and ToString, so that each comparison
 * covers the number of fraction digits as well as the value. Parsing and arithmetic round half to
 * even when digits do not fit, while Format rounds half away from zero for display. Bad text,
 * division by zero and results out of range raise DezimalFehler instead of giving a special value.
 */
#include <Velmora.Core/Dezimal.h>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using Velmora::Core::Dezimal;
using Velmora::Core::DezimalFehler;

TEST(Dezimal, ParsesAndWritesWithItsOwnScale) {
    // The scale follows the text: 1.5e-3 has one fraction digit plus three, giving 0.0015, and a
    // positive exponent fills up with zeros. 7922816251426433759354395033.55 loses both fraction
    // digits: with one kept it would round to .6, whose digits exceed the 96-bit maximum by one,
    // so it becomes a whole number ending in 34.
    const struct {
        const char* text;
        const char* written;
    } cases[] = {
        {"1.50", "1.50"},
        {"100", "100"},
        {"-0.003", "-0.003"},
        {"+7", "7"},
        {".5", "0.5"},
        {"-0", "0"},
        {"1.5E+3", "1500"},
        {"1.5e-3", "0.0015"},
        {"0E-10", "0.0000000000"},
        {"79228162514264337593543950335", "79228162514264337593543950335"},
        {"-79228162514264337593543950335", "-79228162514264337593543950335"},
        // Beyond 28 fraction digits or 96 bits the fraction is rounded half to even.
        {"0.12345678901234567890123456789", "0.1234567890123456789012345679"},
        {"7922816251426433759354395033.5", "7922816251426433759354395033.5"},
        {"7922816251426433759354395033.55", "7922816251426433759354395034"},
        {"2.50000000000000000000000000005", "2.5000000000000000000000000000"},
        {"1E-30", "0.0000000000000000000000000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Dezimal::Parse(c.text).ToString(), c.written) << c.text;
}

TEST(Dezimal, RejectsTextThatIsNoNumberAndValuesOutOfRange) {
    // The last two values are well formed but too large: one is the maximum plus 1, the other has
    // 30 digits. Spaces and a decimal comma are refused, not skipped or converted.
    for (const char* text : {"", "abc", "1.2.3", "1e", "NaN", "Infinity", "--1", "1 ", " 1", "1,5",
                             "79228162514264337593543950336", "1E+29"})
        EXPECT_THROW(Dezimal::Parse(text), DezimalFehler) << text;
}

// A sum keeps the larger scale, so 1.50 + 2.5 is 4.00 and even a zero result keeps its digit in
// 0.0. A product adds the scales. In the last case 1E-14 times 1.5E-14 is 1.5E-28, a tie at the
// 28th digit that goes to the even 2.
TEST(Dezimal, ArithmeticIsExactAndOverflowIsAnError) {
    EXPECT_EQ((Dezimal::Parse("1.50") + Dezimal::Parse("2.5")).ToString(), "4.00");
    EXPECT_EQ((Dezimal::Parse("0.1") * Dezimal::Parse("0.2")).ToString(), "0.02");
    EXPECT_EQ((Dezimal::Parse("-1.5") + Dezimal::Parse("1.5")).ToString(), "0.0");
    EXPECT_EQ((Dezimal::Parse("1") - Dezimal::Parse("3.25")).ToString(), "-2.25");
    EXPECT_THROW(Dezimal::Parse("79228162514264337593543950335") + Dezimal(1), DezimalFehler);
    EXPECT_THROW(Dezimal::Parse("79228162514264337593543950335") * Dezimal(2), DezimalFehler);
    // A product with more than 28 fraction digits is rounded, not refused.
    EXPECT_EQ((Dezimal::Parse("0.00000000000001") * Dezimal::Parse("0.000000000000015")).ToString(),
              "0.0000000000000000000000000002");
}

TEST(Dezimal, DividesExactlyWhereItCanAndRoundsHalfToEvenElse) {
    // An exact quotient keeps the difference of the scales, so 4.00 / 2 is 2.00, and gains digits
    // only as needed, so 10 / 4 is 2.5. The remainder belongs to a quotient cut off towards zero
    // and takes the sign of the dividend: -7 % 2 is -1, but 7 % -2 is 1. Its scale is the larger
    // of the two.
    const struct {
        const char* a;
        const char* b;
        const char* quotient;
        const char* remainder;
    } cases[] = {
        {"10", "4", "2.5", "2"},
        {"4.00", "2", "2.00", "0.00"},
        {"1", "8", "0.125", "1"},
        {"1", "3", "0.3333333333333333333333333333", "1"},
        {"2", "3", "0.6666666666666666666666666667", "2"},
        {"-7", "2", "-3.5", "-1"},
        {"7", "-2", "-3.5", "1"},
        {"5.5", "0.25", "22", "0.00"},
        {"1", "0.0000000000000000000000000001", "10000000000000000000000000000",
         "0.0000000000000000000000000000"},
        {"79228162514264337593543950335", "1", "79228162514264337593543950335", "0"},
        {"79228162514264337593543950335", "79228162514264337593543950335", "1", "0"},
        {"0.0000000000000000000000000001", "3", "0.0000000000000000000000000000",
         "0.0000000000000000000000000001"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ((Dezimal::Parse(c.a) / Dezimal::Parse(c.b)).ToString(), c.quotient) << c.a << " / " << c.b;
        EXPECT_EQ((Dezimal::Parse(c.a) % Dezimal::Parse(c.b)).ToString(), c.remainder) << c.a << " % " << c.b;
    }
    EXPECT_THROW(Dezimal(1) / Dezimal(0), DezimalFehler);
    // A zero divisor is recognized by value, whatever its scale.
    EXPECT_THROW(Dezimal(1) % Dezimal::Parse("0.0"), DezimalFehler);
    // Dividing by 0.5 doubles the maximum, so a division can overflow too.
    EXPECT_THROW(Dezimal::Parse("79228162514264337593543950335") / Dezimal::Parse("0.5"), DezimalFehler);
}

TEST(Dezimal, ComparesByValueNotByScale) {
    // The stored digits differ, 15 with scale 1 against 150 with scale 2, so equality has to bring
    // both to one scale first.
    EXPECT_EQ(Dezimal::Parse("1.5"), Dezimal::Parse("1.50"));
    EXPECT_LT(Dezimal::Parse("-2"), Dezimal::Parse("1"));
    EXPECT_LT(Dezimal::Parse("-2.5"), Dezimal::Parse("-2.4"));
    EXPECT_GT(Dezimal::Parse("0.0001"), Dezimal(0));
    EXPECT_EQ(Dezimal::Parse("-0.00"), Dezimal(0));
}

TEST(Dezimal, FormatsUpToTwoDecimalsRoundingHalfAwayFromZero) {
    // Two is an upper limit: trailing zeros go, so 7.50 shows as 7,5 and 3.00 as 3. Half to even
    // would turn 1.005 into 1,00 and 2.345 into 2,34. A value rounded to nothing shows as 0, and
    // thousands are not grouped.
    const struct {
        const char* value;
        const char* shown;
    } cases[] = {
        {"12.5", "12,5"},  {"3.00", "3"},       {"7.50", "7,5"}, {"1.005", "1,01"},
        {"2.345", "2,35"}, {"-2.345", "-2,35"}, {"0.001", "0"},  {"1234567.891", "1234567,89"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Dezimal::Parse(c.value).Format(2, ','), c.shown) << c.value;
}

TEST(Dezimal, ConvertsFromFloatingPointBySignificantDigits) {
    // Widened to double, 12.3f is about 12.30000019; seven significant digits, roughly what a
    // float holds, remove that error. Digits cut before the decimal point become zeros, as in
    // 123456800.
    EXPECT_EQ(Dezimal::FromDouble(12.3f, 7).ToString(), "12.3");
    EXPECT_EQ(Dezimal::FromDouble(0.1, 15).ToString(), "0.1");
    EXPECT_EQ(Dezimal::FromDouble(1.0 / 3.0, 15).ToString(), "0.333333333333333");
    EXPECT_EQ(Dezimal::FromDouble(123456789.0, 7).ToString(), "123456800");
    EXPECT_EQ(Dezimal::FromDouble(-2.5, 15).ToString(), "-2.5");
    EXPECT_THROW(Dezimal::FromDouble(std::nan(""), 15), DezimalFehler);
    EXPECT_THROW(Dezimal::FromDouble(std::numeric_limits<double>::infinity(), 15), DezimalFehler);
    EXPECT_THROW(Dezimal::FromDouble(1e30, 15), DezimalFehler);
    EXPECT_DOUBLE_EQ(Dezimal::Parse("12.25").ToDouble(), 12.25);
}

TEST(Dezimal, RoundsToSignificantDigits) {
    // Zeros produced by rounding stay here, 12.30000, whereas FromDouble gave 12.3 for the same
    // number. Leading zeros do not count as significant, a carry may add a digit as in 10000000,
    // and a value with fewer digits is not padded.
    EXPECT_EQ(Dezimal::Parse("12.300000190734863").RoundSignificant(7).ToString(), "12.30000");
    EXPECT_EQ(Dezimal::Parse("9999999.5").RoundSignificant(7).ToString(), "10000000");
    EXPECT_EQ(Dezimal::Parse("0.00012345678").RoundSignificant(3).ToString(), "0.000123");
    EXPECT_EQ(Dezimal::Parse("1.5").RoundSignificant(7).ToString(), "1.5");
}
