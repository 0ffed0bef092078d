// How numbers are written into the charts' and the library's texts: fixed decimals, about three
// significant digits, general numbers and gain changes, none of them ever "-0".
#include "numbers/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>

namespace number_text_test
{
TEST (NumberText, NumbersCarryAboutThreeDigitsOrFixedDecimalsAndNeverMinusZero)
{
    const struct
    {
        double value;
        const char* text;
    } cases[] {
        { 316.979, "317" },
        { 998.029, "998" },
        { 16.0762, "16.1" },
        { 108.926, "109" },
        { 42.7147, "42.7" },
        { 1.528, "1.53" },
        { 1528.4, "1528" }, // whole numbers where larger
        { 0.02346, "0.0235" },
        { 9.996, "10.0" }, // rounding up keeps three digits, not four
        { 99.96, "100" },
        { -0.0001, "-0.000100" },
        { 0.0, "0" },
        { -63.0103, "-63.0" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (formatSignificant (c.value), c.text) << c.value;

    // At most so many decimals; what rounds to nothing there is a zero, written "0".
    for (const auto& [value, maxDecimals, significant, compact] : { std::tuple { 2.0e-10, 9, "0", "0" }, { -0.0004, 3, "0", "0" }, { 0.0234, 2, "0.02", "0.02" }, { 4.1, 2, "4.10", "4.1" }, { -6.0, 2, "-6.00", "-6" }, { 12.66, 2, "12.7", "12.7" }, { 0.5, 2, "0.50", "0.5" } })
    {
        EXPECT_EQ (formatSignificant (value, 3, maxDecimals), significant) << value << " to " << maxDecimals;
        EXPECT_EQ (formatCompact (value, 3, maxDecimals), compact) << value << " to " << maxDecimals;
    }

    // A value that is not finite is no number to write.
    for (const auto value : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity() })
        EXPECT_EQ (formatSignificant (value), "--") << value;

    for (const auto& [value, decimals, text] : { std::tuple { -0.04, 1, "0.0" }, { -0.004, 2, "0.00" }, { -0.4, 0, "0" }, { -0.06, 1, "-0.1" }, { 2.5, 0, "3" } })
        EXPECT_EQ (formatFixed (value, decimals), text) << value << " with " << decimals;

    for (const auto value : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
        for (const auto decimals : { 0, 2 })
            EXPECT_EQ (formatFixed (value, decimals), "--") << value << " with " << decimals;
}

TEST (NumberText, GainChangeCarriesItsSignAndHidesTinyValues)
{
    const struct
    {
        float value;
        int decimals;
        const char* text;
    } cases[] {
        { 2.46f, 1, "+2.5 dB" },
        { -0.04f, 1, "0.0 dB" },
        { 0.0499f, 1, "0.0 dB" },
        { -0.2f, 1, "-0.2 dB" },
        { -3.0f, 1, "-3.0 dB" },
        { 1.5f, 0, "+1.5 dB" }, // no decimals: the general notation
        { 0.05f, 2, "+0.05 dB" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (formatGainChange (c.value, c.decimals), c.text) << c.value << " with " << c.decimals;
}

TEST (NumberText, GeneralNumbersNeverReadMinusZero)
{
    EXPECT_EQ (formatNumber (-12.0, 1), "-12.0");
    EXPECT_EQ (formatNumber (12345678.0, 0), "12345678");
    EXPECT_EQ (formatNumber (-0.0001, 2), "0.00");
    EXPECT_EQ (formatNumber (-0.04, 1), "0.0");
}
} // namespace number_text_test
