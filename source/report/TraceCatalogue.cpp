/*
 * Maps the integer trace_focus and trace_path choices to the keys written into reports and to the
 * captions shown to users. It also lists the test signal files and case folders of each trace
 * type. Focus and path keys and names are looked up by index in parallel arrays, so the arrays'
 * order must follow the TraceFocus and TracePath values. An out-of-range integer never indexes an
 * array: each lookup falls back to a fixed key or caption instead.
 */
#include "report/TraceCatalogue.h"

namespace
{
// Eight keys, one per TraceFocus value including the parameter probe at 7; only the first seven
// have captions in focusNames.
constexpr const char* focusKeys[] = { "comp", "eq", "multiband_comp", "dynamic_eq", "limiter", "saturation", "reverb", "parameter_probe" };
constexpr const char* focusNames[] = { "Comp Trace", "EQ Trace", "Multiband Comp Trace", "Dynamic EQ Trace", "Limiter Trace", "Saturation Trace", "Reverb Trace" };
constexpr int offeredFocusCount = 7;
constexpr int knownFocusCount = 8;

constexpr const char* pathKeys[] = { "au_vst3_host", "aax_generator", "aax_recorder" };
constexpr const char* pathNames[] = { "AU/VST3 Host", "AAX Generator", "AAX Recorder" };
constexpr int pathCount = 3;

bool isKnownFocus (int focus) { return focus >= 0 && focus < knownFocusCount; }
} // namespace

juce::String traceFocusKey (int focus)
{
    // An unknown focus such as -1 or 9 reads as "eq", while measurementTypeKey gives
    // "parameter_probe" for the same value; for 0 to 7 both return focusKeys[focus].
    return isKnownFocus (focus) ? focusKeys[focus] : "eq";
}

juce::String measurementTypeKey (int focus)
{
    return isKnownFocus (focus) ? focusKeys[focus] : "parameter_probe";
}

juce::String testSetKey (int focus)
{
    return measurementTypeKey (focus);
}

juce::String traceDisplayName (int focus)
{
    if (focus >= 0 && focus < offeredFocusCount)
        return focusNames[focus];

    // The probe focus borrows the EQ caption; unknown values fall back to the multiband one.
    return focus == traceFocusParameterProbe ? "EQ Trace" : "Multiband Comp Trace";
}

juce::StringArray traceDisplayNames()
{
    // Only the seven offered captions, so the list's indices match focus values 0 to 6.
    return juce::StringArray (focusNames, offeredFocusCount);
}

juce::String tracePathKey (int path)
{
    // An out-of-range path, say 5, falls back to the host path's key.
    return (path >= 0 && path < pathCount) ? pathKeys[path] : pathKeys[0];
}

juce::StringArray tracePathDisplayNames()
{
    return juce::StringArray (pathNames, pathCount);
}

juce::StringArray compTestSignalFiles()
{
    return { "01_stepped_sine_1k.wav", "02_tone_burst_1k_short.wav", "04_level_ramp_1k.wav", "05_click_train.wav", "06_soft_click_train.wav", "08_pink_noise_burst.wav", "09_release_floor_burst_1k.wav" };
}

juce::StringArray eqTestSignalFiles()
{
    return { "01_log_sine_sweep_20Hz_20kHz.wav", "02_impulse.wav", "03_pink_noise.wav", "04_log_sine_sweep_low_-30dB.wav", "05_log_sine_sweep_high_-6dB.wav" };
}

juce::StringArray dynamicEqCaseFolders()
{
    return { "00_flat", "01_bell_1k_p6_q1", "02_bell_1k_m6_q1", "03_low_shelf_100_p6", "04_high_shelf_8k_p6", "05_notch_3k_m12_q10" };
}

juce::StringArray limiterTestSignalFiles()
{
    return { "01_hot_stepped_sine_1k.wav", "02_peak_click_train.wav", "03_soft_transient_train.wav", "04_low_kick_like_transient.wav", "05_hf_transient_train.wav", "06_two_tone_imd.wav", "07_hot_pink_noise_burst.wav", "08_inter_sample_peak_sine.wav", "09_music_like_loudness_steps.wav" };
}

juce::StringArray saturationTestSignalFiles()
{
    return { "01_sine_1k_level_sweep.wav", "02_sine_low_mid_high_level_sweep.wav", "03_two_tone_imd_sweep.wav", "04_hf_aliasing_sweep.wav", "05_transient_asymmetry_train.wav", "06_pink_noise_drive_steps.wav", "07_dc_offset_asymmetry_test.wav" };
}

juce::StringArray reverbTestSignalFiles()
{
    return { "01_impulse_mono.wav", "02_short_noise_burst_mono.wav", "03_sine_burst_low_mid_high.wav", "04_pink_noise_burst_mono.wav", "05_stereo_impulse_lr.wav", "06_impulse_train_mono.wav" };
}
