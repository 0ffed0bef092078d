/*
 * Pins the trace catalogue's lookups, which turn an integer trace focus or path into JSON keys and
 * display names, and the ordered file lists of each test signal set. Each case row feeds one focus
 * value to every focus lookup, so a single row fixes how all of them treat that focus, including
 * values outside the offered range.
 */
#include "report/TraceCatalogue.h"

#include <gtest/gtest.h>

namespace trace_catalogue_test
{
TEST (TraceCatalogue, KeysAndNamesIncludingUnofferedValues)
{
    struct Case
    {
        int focus;
        const char* focusKey;
        const char* typeKey;
        const char* displayName;
    };
    // Focuses 0 to 6 map one to one. Focus 7 keeps its own parameter_probe keys but takes the EQ
    // display name. Focuses 8, 9 and -1 all fall back to the eq focus key, the parameter_probe
    // type key and the Multiband Comp name.
    const Case cases[] = {
        { 0, "comp", "comp", "Comp Trace" },
        { 1, "eq", "eq", "EQ Trace" },
        { 2, "multiband_comp", "multiband_comp", "Multiband Comp Trace" },
        { 3, "dynamic_eq", "dynamic_eq", "Dynamic EQ Trace" },
        { 4, "limiter", "limiter", "Limiter Trace" },
        { 5, "saturation", "saturation", "Saturation Trace" },
        { 6, "reverb", "reverb", "Reverb Trace" },
        { 7, "parameter_probe", "parameter_probe", "EQ Trace" },
        { 8, "eq", "parameter_probe", "Multiband Comp Trace" },
        { 9, "eq", "parameter_probe", "Multiband Comp Trace" },
        { -1, "eq", "parameter_probe", "Multiband Comp Trace" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (traceFocusKey (c.focus), c.focusKey) << c.focus;
        EXPECT_EQ (measurementTypeKey (c.focus), c.typeKey) << c.focus;
        // The test set key must equal the measurement type key for every focus, out-of-range ones
        // included.
        EXPECT_EQ (testSetKey (c.focus), c.typeKey) << c.focus;
        EXPECT_EQ (traceDisplayName (c.focus), c.displayName) << c.focus;
    }

    // Only seven names are listed, in focus order, as index 3 giving the Dynamic EQ name shows.
    EXPECT_EQ (traceDisplayNames().size(), 7);
    EXPECT_EQ (traceDisplayNames()[3], "Dynamic EQ Trace");
}

TEST (TraceCatalogue, PathKeysFallBackToTheHostPath)
{
    const std::pair<int, const char*> cases[] = { { 0, "au_vst3_host" }, { 1, "aax_generator" }, { 2, "aax_recorder" }, { 3, "au_vst3_host" }, { -2, "au_vst3_host" } };
    for (const auto& [path, key] : cases)
        EXPECT_EQ (tracePathKey (path), key) << path;

    EXPECT_EQ (tracePathDisplayNames(), juce::StringArray ({ "AU/VST3 Host", "AAX Generator", "AAX Recorder" }));
}

TEST (TraceCatalogue, TestSignalSetsInOrder)
{
    EXPECT_EQ (compTestSignalFiles().size(), 7);
    EXPECT_EQ (compTestSignalFiles()[2], "04_level_ramp_1k.wav");
    EXPECT_EQ (eqTestSignalFiles()[3], "04_log_sine_sweep_low_-30dB.wav");
    EXPECT_EQ (dynamicEqCaseFolders().joinIntoString (","), "00_flat,01_bell_1k_p6_q1,02_bell_1k_m6_q1,03_low_shelf_100_p6,04_high_shelf_8k_p6,05_notch_3k_m12_q10");
    EXPECT_EQ (limiterTestSignalFiles().size(), 9);
    EXPECT_EQ (saturationTestSignalFiles()[6], "07_dc_offset_asymmetry_test.wav");
    EXPECT_EQ (reverbTestSignalFiles()[4], "05_stereo_impulse_lr.wav");
}
} // namespace trace_catalogue_test
