/*
 * Builds the saturation trace's measured sections. Each builder walks a fixed timetable of steps,
 * reads level, peak or mean figures of the reference and measured copies through one
 * ProgramWindows, and writes a section of rows or step lists under its own key in the report's
 * measured behaviour. ProgramWindows clamps every read to the program's end. The sine sweep also
 * hands back its gain changes, and the summary card quotes the last of them. Each section's
 * measurement_available says whether enough was read for it to count.
 */
#include "numbers/NumberText.h"
#include "report/CompTraceSections.h"
#include "report/FullTraceSchedule.h"
#include "report/TraceLatency.h"
#include "report/TraceReportHelpers.h"
#include "report/TraceTypeEvaluations.h"

#include <algorithm>
#include <array>

namespace
{
// Each array's size sets how many steps its builder reads, and each entry becomes that step's
// declared level in the section.
constexpr std::array<float, 11> thdSweepLevelsDb { -36.0f, -30.0f, -24.0f, -18.0f, -12.0f, -9.0f, -6.0f, -3.0f, 0.0f, 3.0f, 6.0f };
constexpr std::array<float, 8> driveLevelsDb { -30.0f, -18.0f, -12.0f, -6.0f, -3.0f, 0.0f, 3.0f, 6.0f };
constexpr std::array<float, 8> burstLevelsDb { -24.0f, -18.0f, -12.0f, -6.0f, -3.0f, 0.0f, 3.0f, 6.0f };
constexpr std::array<float, 5> transientLevelsDb { -18.0f, -12.0f, -6.0f, 0.0f, 6.0f };
constexpr std::array<float, 4> dcToneLevelsDb { -12.0f, -6.0f, 0.0f, 6.0f };
// Each frequency gets its own block of driveLevelsDb steps, and each block starts 6.5 s after the
// one before.
constexpr std::array<int, 3> driveFrequenciesHz { 100, 1000, 8000 };
// Three offset blocks, each stepped through dcToneLevelsDb, make 12 rows in all.
constexpr std::array<float, 3> dcOffsets { -0.1f, 0.0f, 0.1f };
constexpr int aliasingEvents = 20;
// With five levels this gives 25 transient windows; each level is reported by the median of its
// five.
constexpr int transientsPerLevel = 5;

/**
    Levels of the two copies over windows given in seconds from the trace start. Window times
    come from step counters, never from sums that would drift. Reads stop at the end of the
    program: the last DC row's window ends 0.03 s after it (the program repeats 12.2 s into
    that segment), and a capture that ran on into the repeat holds nothing of this trace there;
    nor do the last samples of a latent target's capture, which it plays after the capture ends.
*/
class ProgramWindows
{
public:
    // programEnd is the earlier of the program's length in samples and the end of what the capture
    // responded with, so no window reads past either.
    ProgramWindows (const TraceCapture& captureToRead, double sampleRate)
        : capture (captureToRead), rate (sampleRate), programEnd (std::min (secondsToSamples (sampleRate, fullTraceDurationSeconds (traceFocusSaturation)), respondedEndOf (captureToRead)))
    {
    }

    const std::vector<float>& reference() const noexcept { return capture.reference; }
    const std::vector<float>& measured() const noexcept { return capture.measured; }
    bool hasCapture() const noexcept { return hasTraceCapture (capture); }
    juce::int64 sample (double seconds) const noexcept { return secondsToSamples (rate, seconds); }

    // Only a window's end is clamped to programEnd; its start is taken as given.
    float rms (const std::vector<float>& copy, double from, double to) const { return rangeRmsDb (copy, sample (from), end (to)); }
    float peak (const std::vector<float>& copy, double from, double to) const { return rangePeakDb (copy, sample (from), end (to)); }
    float mean (const std::vector<float>& copy, double from, double to) const { return rangeMean (copy, sample (from), end (to)); }
    // Takes sample indices directly, for windows centred on a sample position, and clamps the end
    // the same way.
    float peakOfSamples (const std::vector<float>& copy, juce::int64 from, juce::int64 to) const { return rangePeakDb (copy, from, std::min (to, programEnd)); }

    // Measured minus reference over the same window, so a positive value means the target raised
    // the level.
    float rmsChange (double from, double to) const { return rms (measured(), from, to) - rms (reference(), from, to); }
    float peakChange (double from, double to) const { return peak (measured(), from, to) - peak (reference(), from, to); }

private:
    juce::int64 end (double seconds) const noexcept { return std::min (sample (seconds), programEnd); }

    const TraceCapture& capture;
    double rate;
    juce::int64 programEnd;
};

/** A section of step lists, which opens with whether it measured at least two steps. */
juce::var newStepListSection (size_t stepCount)
{
    auto* section = new juce::DynamicObject();
    // One step gives no curve, so at least two steps are needed for the list to count as measured;
    // no steps, as without a capture, gives false.
    section->setProperty ("measurement_available", stepCount >= 2);
    return juce::var (section);
}

/** A section that opens with its rows and whether there are any. */
juce::var newSectionWithRows (const juce::Array<juce::var>& rows)
{
    auto* section = new juce::DynamicObject();
    section->setProperty ("rows", rows);
    section->setProperty ("measurement_available", ! rows.isEmpty());
    return juce::var (section);
}

/** A row of the step's declared context, then its input and output RMS levels and their difference. */
juce::var makeGainRow (std::initializer_list<std::pair<const char*, double>> context, float in, float out)
{
    // The context pairs are written first, as doubles, so integer frequencies also land as
    // numbers.
    auto* row = new juce::DynamicObject();

    for (const auto& [key, value] : context)
        row->setProperty (key, value);

    row->setProperty ("input_rms_dbfs", in);
    row->setProperty ("output_rms_dbfs", out);
    row->setProperty ("gain_change_db", out - in);
    return juce::var (row);
}

// Valid only for vars built by newStepListSection or newSectionWithRows, which always hold a
// DynamicObject.
juce::DynamicObject& objectOf (const juce::var& section) { return *section.getDynamicObject(); }

juce::var buildSineLevelSweep (const ProgramWindows& windows, std::vector<float>& gains)
{
    juce::Array<juce::var> rows;
    std::vector<float> inputs;

    // Without a capture the loop never runs, so rows, inputs and gains stay empty, the section
    // reads unavailable and the caller's card quotes 0 dB.
    for (size_t j = 0; j < thdSweepLevelsDb.size() && windows.hasCapture(); ++j)
    {
        // Steps are 1.15 s apart from 0.5 s. Each window skips the step's first 0.15 s and ends
        // 0.3 s before the next step: step 10 starts at 12.0 s and reads 12.15 to 12.85 s.
        const auto start = 0.5 + 1.15 * (double) j;
        const auto in = windows.rms (windows.reference(), start + 0.15, start + 0.85);
        const auto out = windows.rms (windows.measured(), start + 0.15, start + 0.85);
        inputs.push_back (in);
        gains.push_back (out - in);
        rows.add (makeGainRow ({ { "declared_input_level_db", thdSweepLevelsDb[j] } }, in, out));
    }

    auto section = newSectionWithRows (rows);
    auto& object = objectOf (section);
    setFloatArrayProperty (object, "input_rms_dbfs", inputs);
    setFloatArrayProperty (object, "gain_change_db", gains);
    return section;
}

juce::var buildFrequencyTransfer (const ProgramWindows& windows)
{
    // The segment ends before the 8000 Hz block does: its +3 dB tone is cut short, so that
    // row reads the part that plays, and its +6 dB tone never plays, so it has no row and no
    // point (it would read the next segment's two-tone test).
    constexpr double segmentEnd = 31.65, shortestWindow = 0.1;
    juce::Array<juce::var> rows;
    std::array<std::vector<float>, driveFrequenciesHz.size()> drives, gains;

    for (size_t band = 0; band < driveFrequenciesHz.size(); ++band)
    {
        for (size_t step = 0; step < driveLevelsDb.size(); ++step)
        {
            // Bands start at 13.65, 20.15 and 26.65 s, with steps 0.75 s apart. For 8000 Hz, step
            // 6 starts at 31.15 s and its window is cut to 31.25 to 31.65 s, 0.4 s long. Step 7
            // starts at 31.9 s, so its end falls before its start and it is skipped, which leaves
            // that band with seven rows.
            const auto start = 13.65 + 6.5 * (double) band + 0.75 * (double) step;
            const auto end = std::min (start + 0.55, segmentEnd);

            // A window shorter than 100 ms after the 0.1 s skip is dropped rather than read short.
            if (end - (start + 0.1) < shortestWindow)
                continue;

            const auto in = windows.rms (windows.reference(), start + 0.1, end);
            const auto out = windows.rms (windows.measured(), start + 0.1, end);
            drives[band].push_back (driveLevelsDb[step]);
            gains[band].push_back (out - in);
            rows.add (makeGainRow ({ { "freq_hz", driveFrequenciesHz[band] }, { "declared_input_level_db", driveLevelsDb[step] } }, in, out));
        }
    }

    auto section = newSectionWithRows (rows);
    auto& object = objectOf (section);

    for (size_t band = 0; band < driveFrequenciesHz.size(); ++band)
    {
        const auto suffix = juce::String (driveFrequenciesHz[band]) + "hz";
        setFloatArrayProperty (object, "drive_db_" + suffix, drives[band]);
        setFloatArrayProperty (object, "gain_change_db_" + suffix, gains[band]);
    }

    return section;
}

juce::var buildTwoToneImd (const ProgramWindows& windows)
{
    std::vector<float> drives, gains, outputs;

    for (size_t i = 0; i < burstLevelsDb.size() && windows.hasCapture(); ++i)
    {
        // Bursts are 1.15 s apart from 32.15 s and each is read 0.12 to 0.82 s in: the last, at +6
        // dB, reads 40.32 to 41.02 s.
        const auto start = 32.15 + 1.15 * (double) i;
        const auto in = windows.rms (windows.reference(), start + 0.12, start + 0.82);
        const auto out = windows.rms (windows.measured(), start + 0.12, start + 0.82);
        drives.push_back (burstLevelsDb[i]);
        gains.push_back (out - in);
        outputs.push_back (out);
    }

    auto section = newStepListSection (drives.size());
    auto& object = objectOf (section);
    // Input level over the whole two-tone segment, beside the per-burst figures.
    object.setProperty ("input_rms_dbfs", windows.rms (windows.reference(), 31.65, 41.35));
    setFloatArrayProperty (object, "output_rms_dbfs", outputs);
    setFloatArrayProperty (object, "drive_db", drives);
    setFloatArrayProperty (object, "gain_change_db", gains);
    return section;
}

juce::var buildHfAliasing (const ProgramWindows& windows)
{
    std::vector<float> events, peakChanges;

    for (int i = 0; i < aliasingEvents && windows.hasCapture(); ++i)
    {
        // Events are 0.8 s apart from 41.85 s and each is read 0.1 to 0.6 s in; the twentieth
        // reads 57.15 to 57.65 s, inside the 41.35 to 57.85 s span used for the section's overall
        // peak.
        const auto start = 41.85 + 0.8 * (double) i;
        events.push_back ((float) (i + 1));
        peakChanges.push_back (windows.peakChange (start + 0.1, start + 0.6));
    }

    auto section = newStepListSection (events.size());
    auto& object = objectOf (section);
    object.setProperty ("output_peak_dbfs", windows.peak (windows.measured(), 41.35, 57.85));
    setFloatArrayProperty (object, "event_index", events);
    setFloatArrayProperty (object, "peak_gain_change_db", peakChanges);
    return section;
}

juce::var buildTransientShape (const ProgramWindows& windows)
{
    // Each transient is read 20 ms either side of its position, in samples, so the window stays
    // centred on that sample.
    const auto halfWindow = windows.sample (0.02);
    std::vector<float> levels, medianChanges;

    for (size_t k = 0; k < transientLevelsDb.size() && windows.hasCapture(); ++k)
    {
        std::vector<float> changes;

        for (int m = 0; m < transientsPerLevel; ++m)
        {
            // Positions run 0.3 s apart from 58.35 s, counted across all levels: level index 4,
            // transient 4 is the 25th, at 58.35 + 7.2 = 65.55 s.
            const auto centre = windows.sample (58.35 + 0.3 * (double) ((int) k * transientsPerLevel + m));
            changes.push_back (windows.peakOfSamples (windows.measured(), centre - halfWindow, centre + halfWindow)
                               - windows.peakOfSamples (windows.reference(), centre - halfWindow, centre + halfWindow));
        }

        levels.push_back (transientLevelsDb[k]);
        // The median of five peak changes keeps one or two odd transients from moving the level's
        // figure.
        medianChanges.push_back (medianOf (changes));
    }

    auto section = newStepListSection (levels.size());
    auto& object = objectOf (section);
    object.setProperty ("input_peak_dbfs", windows.peak (windows.reference(), 57.85, 65.85));
    object.setProperty ("output_peak_dbfs", windows.peak (windows.measured(), 57.85, 65.85));
    setFloatArrayProperty (object, "level_dbfs_peak", levels);
    setFloatArrayProperty (object, "peak_gain_change_db", medianChanges);
    return section;
}

juce::var buildPinkNoiseToneShift (const ProgramWindows& windows)
{
    std::vector<float> drives, gains;

    for (size_t i = 0; i < burstLevelsDb.size() && windows.hasCapture(); ++i)
    {
        // Bursts are 1.7 s apart from 66.35 s and each is read 0.18 to 1.25 s in: the last, at +6
        // dB, reads 78.43 to 79.5 s.
        const auto start = 66.35 + 1.7 * (double) i;
        drives.push_back (burstLevelsDb[i]);
        gains.push_back (windows.rmsChange (start + 0.18, start + 1.25));
    }

    auto section = newStepListSection (drives.size());
    auto& object = objectOf (section);
    object.setProperty ("mean_gain_change_db", windows.rmsChange (65.85, 79.95));
    setFloatArrayProperty (object, "drive_db", drives);
    setFloatArrayProperty (object, "gain_change_db", gains);
    return section;
}

juce::var buildDcOffsetAsymmetry (const ProgramWindows& windows)
{
    juce::Array<juce::var> rows;
    std::vector<float> rowIndices, inputMeans, outputMeans;

    for (size_t block = 0; block < dcOffsets.size(); ++block)
    {
        for (size_t step = 0; step < dcToneLevelsDb.size(); ++step)
        {
            // Blocks are 4.1 s apart and steps 0.95 s apart, from 80.45 s; the last row (offset
            // 0.1, +6 dB) starts at 91.5 s and reads 91.62 to 92.18 s.
            const auto start = 80.45 + 4.1 * (double) block + 0.95 * (double) step;
            // Signed means rather than levels, so both the offset fed in and any shift the target
            // adds to it show up.
            const auto in = windows.mean (windows.reference(), start + 0.12, start + 0.68);
            const auto out = windows.mean (windows.measured(), start + 0.12, start + 0.68);
            // The row index runs from 1 to 12 across all three blocks and does not restart for
            // each block.
            rowIndices.push_back ((float) (rowIndices.size() + 1));
            inputMeans.push_back (in);
            outputMeans.push_back (out);

            auto* row = new juce::DynamicObject();
            row->setProperty ("offset", dcOffsets[block]);
            row->setProperty ("level_db", dcToneLevelsDb[step]);
            row->setProperty ("input_mean", in);
            row->setProperty ("output_mean", out);
            rows.add (juce::var (row));
        }
    }

    auto section = newSectionWithRows (rows);
    auto& object = objectOf (section);
    setFloatArrayProperty (object, "row_index", rowIndices);
    setFloatArrayProperty (object, "input_mean", inputMeans);
    setFloatArrayProperty (object, "output_mean", outputMeans);
    return section;
}
} // namespace

void buildSaturationTraceSections (TraceReport& report, const TraceReportSnapshot&, const TraceCapture& capture, double sampleRate)
{
    // One set of windows serves every section, so they all stop at the same programEnd.
    const ProgramWindows windows (capture, sampleRate);
    std::vector<float> sineGains;

    auto& measured = *report.measuredBehavior;
    // buildSineLevelSweep must fill sineGains before the summary card below reads it.
    measured.setProperty ("sine_1k", buildSineLevelSweep (windows, sineGains));
    measured.setProperty ("frequency_dependent_transfer", buildFrequencyTransfer (windows));
    measured.setProperty ("two_tone_imd", buildTwoToneImd (windows));
    measured.setProperty ("hf_aliasing", buildHfAliasing (windows));
    measured.setProperty ("transient_shape", buildTransientShape (windows));
    measured.setProperty ("pink_noise_tone_shift", buildPinkNoiseToneShift (windows));
    measured.setProperty ("dc_offset_asymmetry", buildDcOffsetAsymmetry (windows));

    // The step at +6 dB, the hottest of the sweep, written as its page writes a change in dB.
    const auto hottestGain = sineGains.empty() ? 0.0f : sineGains.back();
    report.summaryCards.add (makeLiteralFinding ("harmonics_measured", "Harmonic / drive curve", "1 kHz level sweep captured; hottest gain change was " + formatCompact (hottestGain, 3, 2) + " dB.", "info"));
    report.summaryCards.add (makeLiteralFinding ("saturation_signal_set", "Saturation signal set", "Saturation Trace used level, frequency, IMD, aliasing, transient, pink-noise, and DC-asymmetry segments.", "info"));
}
