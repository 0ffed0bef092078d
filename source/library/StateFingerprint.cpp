#include "library/StateFingerprint.h"

StateFingerprint deriveFingerprint (const ProfileScores& scores)
{
    const auto tone = scores[profileScoreTone].value;
    const auto level = scores[profileScoreLevel].value;
    const auto nonlinear = scores[profileScoreNonlinear].value;
    const auto stereo = scores[profileScoreStereo].value;
    const auto cost = scores[profileScoreCost].value;
    const auto limited = [] (float x)
    { return juce::jlimit (0.0f, 100.0f, x); };

    StateFingerprint fingerprint;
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
