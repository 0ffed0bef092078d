/*
 * Turns five profile scores into a twelve-axis fingerprint and supplies the words the texts use
 * for each axis. deriveFingerprint copies five scores straight onto their axes and builds the
 * other seven as fixed weighted mixes clamped to 0..100. The three wording functions share one
 * table indexed by axis, with generic words for any index outside 0..11.
 */
#include "library/StateFingerprint.h"

StateFingerprint deriveFingerprint (const ProfileScores& scores)
{
    const auto tone = scores[profileScoreTone].value;
    const auto level = scores[profileScoreLevel].value;
    const auto nonlinear = scores[profileScoreNonlinear].value;
    const auto stereo = scores[profileScoreStereo].value;
    const auto cost = scores[profileScoreCost].value;
    // Only the mixed axes pass through this clamp; the five copied axes keep whatever range the
    // scores have.
    const auto limited = [] (float x)
    { return juce::jlimit (0.0f, 100.0f, x); };

    StateFingerprint fingerprint;
    // The order must match the axis order in the header and in axisWords. Example: tone 80 and
    // nonlinear 50 give band focus 0.62·80 + 0.14·50 = 56.6 and phase movement 0.55·80 = 44.
    fingerprint.values = {
        tone,
        limited (0.62f * tone + 0.14f * nonlinear),
        limited (0.55f * tone),
        level,
        limited (0.78f * level + 0.1f * cost),
        limited (0.48f * cost + 0.38f * level),
        nonlinear,
        limited (0.65f * nonlinear + 0.18f * cost),
        stereo,
        limited (0.62f * stereo),
        limited (0.72f * cost),
        cost
    };
    return fingerprint;
}

namespace
{
struct AxisWords
{
    const char* name;
    const char* increase;
    const char* decrease;
};

// Entry i describes fingerprint axis i, so this table must follow the same order as the values in
// deriveFingerprint.
constexpr std::array<AxisWords, fingerprintAxisCount> axisWords { {
    { "tone contour", "adds more tone contour", "moves closer to flat" },
    { "band focus", "becomes more surgical", "broadens out" },
    { "phase movement", "leans more phase-heavy", "becomes more direct" },
    { "level reactivity", "reacts more to level", "acts less on level" },
    { "peak grip", "grips peaks harder", "relaxes its grip" },
    { "timing smoothness", "shifts toward slower or smoother timing", "gets more immediate" },
    { "harmonic color", "adds more harmonic color", "cleans up harmonic color" },
    { "artifact edge", "shows more artifact edge", "reduces artifact edge" },
    { "stereo width", "widens further", "narrows back" },
    { "mono fragility", "raises mono fold-down risk", "improves mono safety" },
    { "buffered timing", "leans more buffered", "moves toward more immediate timing" },
    { "CPU weight", "gets heavier on CPU", "lightens CPU cost" },
} };

constexpr AxisWords unknownAxis { "character", "changes", "changes" };

const AxisWords& wordsOf (int axis)
{
    // Negative indices and indices of 12 or more both fall back to unknownAxis instead of reading
    // past the array.
    return juce::isPositiveAndBelow (axis, fingerprintAxisCount) ? axisWords[(size_t) axis] : unknownAxis;
}
} // namespace

juce::String fingerprintAxisName (int axis)
{
    return wordsOf (axis).name;
}

juce::String fingerprintAxisIncreaseWords (int axis)
{
    return wordsOf (axis).increase;
}

juce::String fingerprintAxisDecreaseWords (int axis)
{
    return wordsOf (axis).decrease;
}
