// The library's number texts: the shared number rules, with a reading that is not finite read as 0.
#include "library/LibraryTextNumbers.h"

#include <gtest/gtest.h>

#include <limits>

namespace library_text_numbers_test
{
// Each row pairs a formatter's output with the text it must equal. The rows cover rounding away
// from zero (-1.26 gives "-1.3"), values that round to zero losing their minus sign, and NaN or
// infinity reading as 0. The signed form always carries a sign, even "+0.0". The plain form drops
// a trailing ".0" ("1000"). countText adds "s" for any count but 1, so 0 gives "0 saved states".
TEST (LibraryTextNumbers, ReadingsThatAreNotFiniteReadAsZeroAndNothingReadsMinusZero)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<float>::infinity();

    const struct
    {
        // Both texts are built when the array is initialised, so each formatter call runs exactly
        // once before the loop compares them.
        juce::String text, expected;
    } cases[] {
        { formatLibraryNumber (-1.26f, 1), "-1.3" },
        { formatLibraryNumber (-0.04f, 1), "0.0" },
        { formatLibraryNumber (nan, 1), "0.0" },
        { formatLibraryNumber (-inf, 2), "0.00" },
        { formatSignedLibraryNumber (2.46f), "+2.5" },
        { formatSignedLibraryNumber (-0.04f), "+0.0" },
        { formatSignedLibraryNumber (-0.2f), "-0.2" },
        { formatSignedLibraryNumber (nan), "+0.0" },
        { formatPlainLibraryNumber (92.5f), "92.5" },
        { formatPlainLibraryNumber (1000.0f), "1000" },
        { formatPlainLibraryNumber (-0.0f), "0" },
        { formatPlainLibraryNumber (inf), "0" },
        { formatLibraryGainChange (-2.0f, 1), "-2.0 dB" },
        { formatLibraryGainChange (-0.04f, 1), "0.0 dB" },
        { formatLibraryGainChange (nan, 1), "0.0 dB" },
        { countText (1, "state"), "1 state" },
        { countText (0, "saved state"), "0 saved states" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.text, c.expected);
}
} // namespace library_text_numbers_test
