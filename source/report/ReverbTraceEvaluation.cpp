#include "report/ReverbTraceEvaluation.h"
#include "report/EqTraceMeasures.h"
#include "report/LevelCurveHelpers.h"
#include "report/TraceReportHelpers.h"
#include "report/TraceTypeEvaluations.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace
{
constexpr float notMeasuredDecay = std::numeric_limits<float>::quiet_NaN();

/** Where the stretches of the reverb program lie, in seconds from its start. */
namespace reverbProgram
{
constexpr double impulseAt = 0.5, impulseTailEnd = 8.0;
constexpr double noiseBurstEnd = 8.0 + 0.5 + 0.18; // the burst plays 0.18 s from 0.5 s into its 8 s segment
constexpr double noiseTailSeconds = 4.0, noiseTailRmsEnd = 12.0;
constexpr double stereoTailEnd = 7.5;
constexpr double bandTailSeconds = 2.5; // of each band's octave of the impulse tail
constexpr double impulseTrainStart = 26.0, trainTailSeconds = 2.0;
} // namespace reverbProgram

struct DecayBand
{
    const char* label;
    double centreHz; // of the band's octave
};

constexpr std::array<DecayBand, 3> decayBands { { { "Low 125 Hz", 125.0 }, { "Mid 1 kHz", 1000.0 }, { "High 8 kHz", 8000.0 } } };
constexpr std::array<double, 4> trainEventSeconds { 0.5, 3.0, 5.5, 8.0 };

constexpr int spectrumPoints = 240;
constexpr juce::int64 minimumSpectrumSamples = 16;
constexpr std::array<double, 5> spectrumSmoothing { 0.1, 0.23, 0.34, 0.23, 0.1 };
constexpr float levelFloorDb = -120.0f; // where rangeRmsDb stops

constexpr float decayShortBelowMs = 700.0f, decayLongFromMs = 1800.0f;
constexpr float clearDampingBelow = 0.65f, someDampingBelow = 0.9f;

juce::Array<juce::var> integerArray (int count)
{
    juce::Array<juce::var> values;

    for (int i = 1; i <= count; ++i)
        values.add (i);

    return values;
}

void setEnvelope (juce::DynamicObject& section, const juce::String& timeKey, const juce::String& levelKey, const LevelEnvelope& envelope)
{
    setFloatArrayProperty (section, timeKey, envelope.axis);
    setFloatArrayProperty (section, levelKey, envelope.levelsDb);
}

/** An RT-like figure only when it is a positive number. */
std::optional<float> positive (float value)
{
    return std::isfinite (value) && value > 0.0f ? std::optional<float> (value) : std::nullopt;
}

/** measured[0, endSample) with the stretch from the impulse to the tail's start silenced: the tail alone, on the program's time. */
std::vector<float> tailAlone (const std::vector<float>& meas, double rate, const ReverbTailStart& tail, juce::int64 endSample)
{
    auto samples = std::vector<float> (meas.begin(), meas.begin() + (std::ptrdiff_t) std::clamp<juce::int64> (endSample, 0, (juce::int64) meas.size()));
    const auto impulseSample = std::min ((juce::int64) samples.size(), secondsToSamples (rate, reverbProgram::impulseAt));
    const auto tailSample = std::clamp (tail.tailSample, impulseSample, (juce::int64) samples.size());
    std::fill (samples.begin() + (std::ptrdiff_t) impulseSample, samples.begin() + (std::ptrdiff_t) tailSample, 0.0f);
    return samples;
}

//==============================================================================
juce::DynamicObject::Ptr buildImpulseSection (const std::vector<float>& meas, double rate, const ReverbTailStart& tail)
{
    using namespace reverbProgram;
    const auto at = [rate] (double seconds)
    { return secondsToSamples (rate, seconds); };

    juce::DynamicObject::Ptr section (new juce::DynamicObject());
    const auto envelope = impulseLevelEnvelope (meas, rate, impulseAt, impulseTailEnd - impulseAt, 10.0, 2.0);
    setEnvelope (*section, "curve_time_sec", "rms_envelope_db", envelope);

    // The tail's own integrated decay from the impulse on: 0 dB through the direct sound, which
    // it leaves out, and a pre-delay's silence, until the tail starts.
    const auto decay = schroederDecayCurve (tailAlone (meas, rate, tail, at (impulseTailEnd)), rate, at (impulseAt), at (impulseTailEnd), impulseAt);
    setEnvelope (*section, "decay_time_sec", "decay_curve_db", decay);

    writeRelativeSpectrum (*section, "early", meas, rate, at (0.52), at (0.62));
    writeRelativeSpectrum (*section, "mid", meas, rate, at (0.62), at (1.1));
    writeRelativeSpectrum (*section, "late", meas, rate, at (1.1), at (2.5));

    section->setProperty ("rt60_estimated_from_rt20_ms", numberOrNull (tailDecayMs (decay, tailDecayRule::rt20LowDb)));
    section->setProperty ("rt60_estimated_from_rt30_ms", numberOrNull (tailDecayMs (decay, tailDecayRule::rt30LowDb)));
    section->setProperty ("pre_delay_like_ms", numberOrNull (tail.preDelayMs));
    section->setProperty ("tail_rms_dbfs_0_5_to_3s", (double) rmsDbOverSeconds (meas, rate, 1.0, 3.5));
    section->setProperty ("measurement_available", envelope.axis.size() >= 2);
    return section;
}

juce::DynamicObject::Ptr buildNoiseBurstSection (const std::vector<float>& meas, double rate)
{
    using namespace reverbProgram;
    juce::DynamicObject::Ptr section (new juce::DynamicObject());
    // Timed from the burst's last sample, as the page's axis reads: what follows at once is the tail.
    const auto envelope = relativeLevelEnvelope (meas, rate, noiseBurstEnd, noiseTailSeconds, 10.0, 2.0);

    setEnvelope (*section, "curve_time_sec", "tail_envelope_db", envelope);
    section->setProperty ("decay_20db_ms", numberOrNull (timeToDropMs (envelope.axis, envelope.levelsDb, 20.0f)));
    section->setProperty ("decay_40db_ms", numberOrNull (timeToDropMs (envelope.axis, envelope.levelsDb, 40.0f)));
    section->setProperty ("tail_rms_dbfs", (double) rmsDbOverSeconds (meas, rate, noiseBurstEnd, noiseTailRmsEnd));
    section->setProperty ("measurement_available", envelope.axis.size() >= 2);
    return section;
}

/**
    Each band's envelope is the impulse response's tail in the octave around the band's tone,
    with the direct sound taken out before the band filter so that its ringing does not pass
    for the tail. A tone burst's tail beats between the few modes the
    tone excites, so its envelope swings by 10 dB and more and its decay lands wherever the
    swings put it; the impulse excites every mode of the octave, as a room's decay is measured.
*/
juce::DynamicObject::Ptr buildBandDecaySection (const std::vector<float>& meas, double rate, const ReverbTailStart& tail)
{
    juce::DynamicObject::Ptr section (new juce::DynamicObject());
    std::vector<float> decays;
    juce::Array<juce::var> labels;
    // From the impulse, as the tail's own impulse response is read: the direct sound and a
    // pre-delay's gap hold nothing once the direct sound is taken out.
    const auto decayStart = reverbProgram::impulseAt;
    const auto impulseStretch = tailAlone (meas, rate, tail, secondsToSamples (rate, decayStart + reverbProgram::bandTailSeconds));

    for (size_t b = 0; b < decayBands.size(); ++b)
    {
        const auto envelope = octaveBandEnvelope (impulseStretch, rate, decayBands[b].centreHz, decayStart, reverbProgram::bandTailSeconds);
        const auto prefix = "band_" + juce::String ((int) b);
        setEnvelope (*section, prefix + "_time_sec", prefix + "_envelope_db", envelope);

        const auto decay = bandDecayMs (envelope, octaveBandwidthHz (decayBands[b].centreHz));
        decays.push_back (positive (decay.value_or (0.0f)).value_or (0.0f));
        labels.add (decayBands[b].label);
    }

    const auto low = positive (decays[0]), mid = positive (decays[1]), high = positive (decays[2]);
    const auto ratioToMid = [&mid] (const std::optional<float>& band)
    { return band && mid ? std::optional<float> (*band / *mid) : std::nullopt; };

    section->setProperty ("band_index", integerArray ((int) decayBands.size()));
    setFloatArrayProperty (*section, "rt60_like_ms", decays);
    section->setProperty ("band_labels", labels);
    section->setProperty ("low_rt60_like_ms", numberOrNull (low));
    section->setProperty ("mid_rt60_like_ms", numberOrNull (mid));
    section->setProperty ("high_rt60_like_ms", numberOrNull (high));
    section->setProperty ("high_to_mid_decay_ratio", numberOrNull (ratioToMid (high)));
    section->setProperty ("low_to_mid_decay_ratio", numberOrNull (ratioToMid (low)));
    section->setProperty ("measurement_available", true);
    return section;
}

struct LateTailStereo
{
    double correlation = 0.0;
    double widthLike = 0.0;
};

/** Correlation and side/mid ratio of the captured channels over [start, end), with the live readings' formulas. */
LateTailStereo measureLateTailStereo (const std::vector<float>& left, const std::vector<float>& right, juce::int64 start, juce::int64 end)
{
    double leftSquares = 0.0, rightSquares = 0.0, leftTimesRight = 0.0, midSquares = 0.0, sideSquares = 0.0;

    for (auto i = start; i < end; ++i)
    {
        const double l = left[(size_t) i], r = right[(size_t) i];
        leftSquares += l * l;
        rightSquares += r * r;
        leftTimesRight += l * r;
        midSquares += 0.25 * (l + r) * (l + r);
        sideSquares += 0.25 * (l - r) * (l - r);
    }

    const auto count = (double) juce::jmax<juce::int64> (1, end - start);
    LateTailStereo stereo;
    stereo.correlation = juce::jlimit (-1.0, 1.0, leftTimesRight / std::sqrt (juce::jmax (leftSquares * rightSquares, 1.0e-12)));
    stereo.widthLike = std::sqrt (sideSquares / count) / juce::jmax (std::sqrt (midSquares / count), 1.0e-5);
    return stereo;
}

/** The first sample of the impulse's tail: where its field starts, never inside the direct sound. */
juce::int64 tailStartSample (double rate, const ReverbTailStart& tail)
{
    const auto directEnd = secondsToSamples (rate, reverbProgram::impulseAt + reverbTailRule::directSoundMs / 1000.0);
    return std::max (tail.tailSample, directEnd);
}

juce::DynamicObject::Ptr buildStereoSection (const TraceCapture& capture, const TraceReportSnapshot& snapshot, double rate, const ReverbTailStart& tail)
{
    const auto& left = capture.measuredLeft;
    const auto& right = capture.measuredRight;
    const auto end = std::min ({ secondsToSamples (rate, reverbProgram::stereoTailEnd), (juce::int64) left.size(), (juce::int64) right.size() });
    const auto step = std::max<juce::int64> (1, secondsToSamples (rate, 0.002));
    // The late tail alone, drawn and measured: a dry impulse holds most of the energy of the
    // whole response and would stand in for the tail's width.
    const auto start = tailStartSample (rate, tail);
    std::vector<float> times, leftWave, rightWave;

    for (auto i = start; i < end; i += step)
    {
        times.push_back ((float) ((double) i / rate));
        leftWave.push_back (left[(size_t) i]);
        rightWave.push_back (right[(size_t) i]);
    }

    juce::DynamicObject::Ptr section (new juce::DynamicObject());
    setFloatArrayProperty (*section, "time_sec", times);
    setFloatArrayProperty (*section, "left_waveform", leftWave);
    setFloatArrayProperty (*section, "right_waveform", rightWave);
    // The live readings describe whatever played last, not this tail; the capture's own channels do.
    LateTailStereo lateTail { snapshot.correlation, snapshot.sideMidRatio };

    if (times.size() >= 2)
        lateTail = measureLateTailStereo (left, right, start, end);

    section->setProperty ("late_tail_correlation", lateTail.correlation);
    section->setProperty ("late_tail_width_like", lateTail.widthLike);
    section->setProperty ("left_input_to_right_output_db", juce::var());
    section->setProperty ("right_input_to_left_output_db", juce::var());
    section->setProperty ("measurement_available", times.size() >= 2);
    return section;
}

juce::DynamicObject::Ptr buildImpulseTrainSection (const std::vector<float>& meas, double rate)
{
    juce::DynamicObject::Ptr section (new juce::DynamicObject());
    std::vector<float> peaks;

    for (size_t e = 0; e < trainEventSeconds.size(); ++e)
    {
        const auto start = reverbProgram::impulseTrainStart + trainEventSeconds[e];
        const auto prefix = "event_" + juce::String ((int) e);
        setEnvelope (*section, prefix + "_time_sec", prefix + "_envelope_db", relativeLevelEnvelope (meas, rate, start, reverbProgram::trainTailSeconds, 10.0, 2.0));
        // The tail's peak: from where its field starts, after the impulse's direct sound.
        const auto impulseSample = secondsToSamples (rate, start), endSample = secondsToSamples (rate, start + reverbProgram::trainTailSeconds);
        const auto eventTail = findReverbTail (meas, rate, impulseSample, endSample);
        const auto directEnd = impulseSample + std::max<juce::int64> (1, std::llround (reverbTailRule::directSoundMs * rate / 1000.0));
        peaks.push_back (rangePeakDb (meas, std::max (eventTail.tailSample, directEnd), endSample));
    }

    section->setProperty ("impulse_index", integerArray ((int) trainEventSeconds.size()));
    setFloatArrayProperty (*section, "tail_peak_dbfs", peaks);
    section->setProperty ("tail_peak_span_db", (double) (maxFiniteValue (peaks) - *std::min_element (peaks.begin(), peaks.end())));
    section->setProperty ("measurement_available", peaks.size() >= 2);
    return section;
}

/** The RT30 figure, else the RT20 one, else NaN. */
float reportedDecayMs (const juce::var& impulse)
{
    for (const auto* key : { "rt60_estimated_from_rt30_ms", "rt60_estimated_from_rt20_ms" })
        if (! impulse[key].isVoid())
            return (float) (double) impulse[key];

    return notMeasuredDecay;
}
} // namespace

//==============================================================================
double octaveBandwidthHz (double centreHz) noexcept
{
    return centreHz * (juce::MathConstants<double>::sqrt2 - 1.0 / juce::MathConstants<double>::sqrt2);
}

std::vector<float> octaveBandOf (const std::vector<float>& samples, double sampleRate, double centreHz)
{
    // Sixth-order Butterworth high- and low-pass at the octave's edges, half an octave either side.
    std::array<juce::IIRFilter, 6> sections;

    for (int i = 0; i < 3; ++i)
    {
        const auto q = 1.0 / (2.0 * std::cos (juce::MathConstants<double>::pi * (2 * i + 1) / 12.0));
        sections[(size_t) i].setCoefficients (juce::IIRCoefficients::makeHighPass (sampleRate, centreHz / juce::MathConstants<double>::sqrt2, q));
        sections[(size_t) i + 3].setCoefficients (juce::IIRCoefficients::makeLowPass (sampleRate, std::min (centreHz * juce::MathConstants<double>::sqrt2, 0.45 * sampleRate), q));
    }

    auto filtered = samples;

    for (auto& section : sections)
        section.processSamples (filtered.data(), (int) filtered.size());

    return filtered;
}

LevelEnvelope octaveBandEnvelope (const std::vector<float>& samples, double sampleRate, double centreHz, double startSeconds, double durationSeconds)
{
    auto band = octaveBandOf (samples, sampleRate, centreHz);
    auto peak = 0.0f;

    for (const auto sample : band)
        peak = std::max (peak, std::abs (sample));

    // At its own peak the band's floor lies 120 dB down, however quiet the band.
    if (peak > 0.0f)
        for (auto& sample : band)
            sample /= peak;

    return relativeLevelEnvelope (band, sampleRate, startSeconds, durationSeconds, 20.0, 5.0);
}

LevelEnvelope integratedEnvelopeDecay (const LevelEnvelope& envelope)
{
    auto decay = envelopeFromPeak (envelope);
    double remaining = 0.0;

    // The windows' energies summed from the last one back: beats between modes even out.
    for (auto i = decay.levelsDb.size(); i-- > 0;)
    {
        if (std::isfinite (decay.levelsDb[i]))
            remaining += std::pow (10.0, (double) decay.levelsDb[i] / 10.0);

        decay.levelsDb[i] = (float) (10.0 * std::log10 (std::max (remaining, 1.0e-30)));
    }

    const auto total = decay.levelsDb.empty() ? 0.0f : decay.levelsDb.front();

    for (auto& level : decay.levelsDb)
        level -= total;

    return decay;
}

std::optional<float> bandDecayMs (const LevelEnvelope& envelope, double bandwidthHz)
{
    const auto fromPeak = envelopeFromPeak (envelope);
    const auto& levels = fromPeak.levelsDb;
    const auto& times = fromPeak.axis;

    if (levels.size() < 2)
        return std::nullopt;

    const auto integrated = integratedEnvelopeDecay (fromPeak);
    const auto fitEnd = (size_t) std::distance (integrated.levelsDb.begin(), std::find_if (integrated.levelsDb.begin(), integrated.levelsDb.end(), [] (float level)
                                                                                 { return level < bandDecayRule::fitLowDb; }));

    if (fitEnd >= levels.size())
        return std::nullopt;

    // The energy left past the window's end lifts the integral where the fit ends by its share
    // of what remains there: the band's envelope must have fallen well below its level there.
    const auto meanLevelDb = [&] (float from, float to)
    {
        double energy = 0.0;
        int points = 0;

        for (size_t i = 0; i < levels.size(); ++i)
            if (times[i] >= from && times[i] <= to)
                energy += std::isfinite (levels[i]) ? std::pow (10.0, (double) levels[i] / 10.0) : 0.0, ++points;

        return 10.0 * std::log10 (std::max (energy / std::max (points, 1), 1.0e-30));
    };

    const auto stretch = bandDecayRule::levelStretchSeconds;

    if (meanLevelDb (times.back() - stretch, times.back()) > meanLevelDb (times[fitEnd] - stretch / 2, times[fitEnd] + stretch / 2) - bandDecayRule::endBelowFitEndDb)
        return std::nullopt;

    const auto decay = fitIntegratedDecay (integrated.axis, integrated.levelsDb, bandDecayRule::fitHighDb, bandDecayRule::fitLowDb).ms;

    // Shorter, it is the band filter's own ringing that decays (a lone echo's, a dry path's).
    if (! decay || *decay < 1000.0 * bandDecayRule::filterCycles / bandwidthHz)
        return std::nullopt;

    return decay;
}

LevelEnvelope relativeLevelEnvelope (const std::vector<float>& measured, double sampleRate, double startSeconds, double durationSeconds, double windowMs, double hopMs)
{
    auto envelope = computeLevelEnvelope (measured, startSeconds, durationSeconds, windowMs, hopMs, sampleRate);
    const auto peak = maxFiniteValue (envelope.levelsDb);

    for (auto& level : envelope.levelsDb)
        level -= peak;

    for (auto& time : envelope.axis)
        time = (float) ((double) time - startSeconds);

    return envelope;
}

float maxFiniteValue (const std::vector<float>& values) noexcept
{
    auto largest = -std::numeric_limits<float>::infinity();

    for (const auto value : values)
        if (std::isfinite (value))
            largest = std::max (largest, value);

    return std::isfinite (largest) ? largest : 0.0f;
}

std::optional<float> timeToDropMs (const std::vector<float>& times, const std::vector<float>& levels, float dropDb)
{
    const auto n = std::min (times.size(), levels.size());

    if (n < 2)
        return std::nullopt;

    // The first index of the largest level; a level that is not a number is never the peak.
    auto peak = n;

    for (size_t i = 0; i < n; ++i)
        if (! std::isnan (levels[i]) && (peak == n || levels[i] > levels[peak]))
            peak = i;

    if (peak == n)
        return std::nullopt;

    const auto threshold = levels[peak] - dropDb;

    for (auto c = peak; c < n; ++c)
        if (levels[c] <= threshold)
            return times[c] * 1000.0f;

    return std::nullopt;
}

LevelEnvelope envelopeFromPeak (const LevelEnvelope& envelope)
{
    const auto n = std::min (envelope.axis.size(), envelope.levelsDb.size());
    auto peak = n;

    for (size_t i = 0; i < n; ++i)
        if (std::isfinite (envelope.levelsDb[i]) && (peak == n || envelope.levelsDb[i] > envelope.levelsDb[peak]))
            peak = i;

    LevelEnvelope decay;

    if (peak < n)
    {
        decay.axis.assign (envelope.axis.begin() + (std::ptrdiff_t) peak, envelope.axis.begin() + (std::ptrdiff_t) n);
        decay.levelsDb.assign (envelope.levelsDb.begin() + (std::ptrdiff_t) peak, envelope.levelsDb.begin() + (std::ptrdiff_t) n);
    }

    return decay;
}

std::optional<float> responseOnsetMs (const std::vector<float>& measured, double sampleRate, juce::int64 impulseSample, juce::int64 endSample, float withinDb)
{
    const auto start = std::max<juce::int64> (0, impulseSample);
    const auto end = std::min (endSample, (juce::int64) measured.size());
    auto peak = 0.0f;

    for (auto i = start; i < end; ++i)
        peak = std::max (peak, std::abs (measured[(size_t) i]));

    if (! (peak > 0.0f))
        return std::nullopt;

    // Sample by sample, so the reading never looks ahead of the response.
    const auto threshold = peak * std::pow (10.0f, -withinDb / 20.0f);

    for (auto i = start; i < end; ++i)
        if (std::abs (measured[(size_t) i]) >= threshold)
            return (float) ((double) (i - impulseSample) * 1000.0 / sampleRate);

    return std::nullopt;
}

LevelEnvelope impulseLevelEnvelope (const std::vector<float>& measured, double sampleRate, double impulseSeconds, double durationSeconds, double windowMs, double hopMs)
{
    // Laid from half a window before the impulse, the first window's centre, where its weight is
    // whole, falls on the impulse: a window starting on it would give the direct sound no weight.
    const auto halfWindowSeconds = 0.5 * windowMs / 1000.0;
    auto envelope = relativeLevelEnvelope (measured, sampleRate, impulseSeconds - halfWindowSeconds, durationSeconds + halfWindowSeconds, windowMs, hopMs);

    for (auto& time : envelope.axis)
        time = (float) ((double) time - halfWindowSeconds);

    return envelope;
}

ReverbTailStart findReverbTail (const std::vector<float>& measured, double sampleRate, juce::int64 impulseSample, juce::int64 endSample)
{
    using namespace reverbTailRule;
    const auto start = std::max<juce::int64> (0, impulseSample);
    const auto end = std::min (endSample, (juce::int64) measured.size());
    const auto msToSamples = [sampleRate] (double ms)
    { return std::max<juce::int64> (1, std::llround (ms * sampleRate / 1000.0)); };
    const auto msFromImpulse = [&] (juce::int64 sample)
    { return std::optional<float> ((float) ((double) (sample - impulseSample) * 1000.0 / sampleRate)); };
    const auto directEnd = std::min (end, start + msToSamples (directSoundMs));

    if (start >= end)
        return { start, std::nullopt };

    auto fieldPeak = 0.0f;

    for (auto i = directEnd; i < end; ++i)
        fieldPeak = std::max (fieldPeak, std::abs (measured[(size_t) i]));

    // Nothing after the direct sound: the response is the direct sound alone.
    if (! (fieldPeak > 0.0f))
        return { directEnd, responseOnsetMs (measured, sampleRate, impulseSample, end, onsetWithinDb) };

    const auto threshold = fieldPeak * std::pow (10.0f, -onsetWithinDb / 20.0f);
    const auto firstAbove = [&] (juce::int64 from, juce::int64 to)
    {
        for (auto i = from; i < to; ++i)
            if (std::abs (measured[(size_t) i]) >= threshold)
                return i;

        return to;
    };

    const auto onset = firstAbove (directEnd, end);
    const auto loudDirect = firstAbove (start, directEnd);

    // A field that follows a direct sound as loud at once begins with it: no pre-delay.
    if (loudDirect < directEnd && onset - directEnd <= msToSamples (fieldGapMs))
        return { onset, msFromImpulse (loudDirect) };

    return { onset, msFromImpulse (onset) };
}

IntegratedDecayFit fitIntegratedDecay (const std::vector<float>& times, const std::vector<float>& levels, float highDb, float lowDb)
{
    using namespace steppedDecayRule;
    const auto n = std::min (times.size(), levels.size());
    const auto usable = [&] (size_t i)
    { return i < n && std::isfinite (times[i]) && std::isfinite (levels[i]); };
    const auto dropAfter = [&] (size_t i)
    { return usable (i) && usable (i + 1) ? levels[i] - levels[i + 1] : 0.0f; };

    int inRange = 0, flat = 0;
    double fall = 0.0, stepFall = 0.0;

    for (size_t i = 0; i < n; ++i)
    {
        if (! usable (i) || levels[i] < lowDb || levels[i] > highDb)
            continue;

        const auto drop = dropAfter (i);
        ++inRange;
        flat += drop < flatDropDb ? 1 : 0;
        fall += std::max (0.0f, drop);
        stepFall += drop >= stepDropDb ? drop : 0.0f;
    }

    // Each step's top: the point from which the curve starts to fall by a step; from the curve's
    // start on, as far down as the fit reaches, they come at a train's even period.
    std::vector<size_t> tops;

    for (size_t i = 0; i < n; ++i)
        if (usable (i) && levels[i] >= lowDb && dropAfter (i) >= stepDropDb && (i == 0 || dropAfter (i - 1) < stepDropDb))
            tops.push_back (i);

    std::vector<float> periods;

    for (size_t k = 1; k < tops.size(); ++k)
        periods.push_back (times[tops[k]] - times[tops[k - 1]]);

    std::sort (periods.begin(), periods.end());
    const auto even = periods.size() >= 2 && periods.front() >= (1.0f - periodSpread) * periods[periods.size() / 2] && periods.back() <= (1.0f + periodSpread) * periods[periods.size() / 2];
    const auto stepped = even && inRange > 0 && fall > 0.0 && (float) flat >= flatShare * (float) inRange && stepFall >= stepShare * fall;

    if (! stepped)
        return { decayTimeFromSlope (times, levels, highDb, lowDb), false };

    LeastSquaresSums line;

    for (const auto i : tops)
        if (levels[i] <= highDb)
            line.add ((double) times[i], (double) levels[i]);

    if (line.n < 2.0 || std::abs (line.denominator()) < 1.0e-12 || ! (line.slope() < -1.0e-6))
        return { std::nullopt, true };

    return { (float) (-60.0 / line.slope() * 1000.0), true };
}

std::optional<float> tailDecayMs (const LevelEnvelope& integratedDecay, float lowDb)
{
    using namespace tailDecayRule;
    const auto& times = integratedDecay.axis;
    const auto& levels = integratedDecay.levelsDb;
    const auto n = std::min (times.size(), levels.size());

    if (n < 2)
        return std::nullopt;

    const auto fit = fitIntegratedDecay (times, levels, fitHighDb, lowDb).ms;
    const auto endStart = (size_t) std::distance (times.begin(), std::lower_bound (times.begin(), times.begin() + (std::ptrdiff_t) n, times[n - 1] - endStretchSeconds));

    // Energy cut off at the stretch's end pulls the integral down before it: the tail must be
    // spent well before the end for the fit's stretch to keep its shape.
    if (! fit || endStart >= n || levels[endStart] > lowDb - endBelowFitEndDb)
        return std::nullopt;

    return fit;
}

std::optional<float> decayTimeFromSlope (const std::vector<float>& times, const std::vector<float>& levels, float highDb, float lowDb)
{
    constexpr double minimumPoints = 8.0;
    LeastSquaresSums sums;

    for (size_t i = 0; i < std::min (times.size(), levels.size()); ++i)
    {
        const auto x = (double) times[i], y = (double) levels[i];

        if (! std::isfinite (x) || ! std::isfinite (y) || y < lowDb || y > highDb)
            continue;

        sums.add (x, y);
    }

    if (sums.n < minimumPoints || std::abs (sums.denominator()) < 1.0e-12)
        return std::nullopt;

    const auto slope = sums.slope();

    if (! (slope < -1.0e-6))
        return std::nullopt;

    return (float) (-60.0 / slope * 1000.0);
}

LevelEnvelope schroederDecayCurve (const std::vector<float>& measured, double sampleRate, juce::int64 startSample, juce::int64 endSample, double offsetSeconds)
{
    LevelEnvelope curve;
    const auto n = (juce::int64) measured.size();
    const auto start = std::clamp<juce::int64> (startSample, 0, n);

    if (start >= n)
        return curve;

    const auto end = endSample >= start + 1 ? std::min (n, endSample) : start + 1;
    const auto length = end - start;
    const auto step = std::max<juce::int64> (1, std::llround (0.002 * sampleRate));

    // One backward pass: the energy from each point to the end of the stretch.
    std::vector<double> remaining ((size_t) ((length + step - 1) / step));
    double energy = 0.0;

    for (auto k = length - 1; k >= 0; --k)
    {
        const auto x = (double) measured[(size_t) (start + k)];
        energy += x * x;

        if (k % step == 0)
            remaining[(size_t) (k / step)] = energy;
    }

    const auto total = std::max (energy, 1.0e-18);
    curve.axis.reserve (remaining.size());
    curve.levelsDb.reserve (remaining.size());

    for (size_t point = 0; point < remaining.size(); ++point)
    {
        const auto k = (juce::int64) point * step;
        curve.axis.push_back ((float) ((double) (k + start) / sampleRate - offsetSeconds));
        curve.levelsDb.push_back ((float) (10.0 * std::log10 (std::max (remaining[point], 1.0e-18) / total)));
    }

    return curve;
}

void writeRelativeSpectrum (juce::DynamicObject& object, const juce::String& prefix, const std::vector<float>& measured, double sampleRate, juce::int64 startSample, juce::int64 endSample)
{
    const auto n = (juce::int64) measured.size();
    const auto c = std::clamp<juce::int64> (startSample, 0, n);

    if (n - c < minimumSpectrumSamples)
        return;

    const auto d = endSample < c + minimumSpectrumSamples ? minimumSpectrumSamples : std::min (n, endSample) - c;

    // A stretch at the level floor has no spectrum: relative to its own top, silence would read 0 dB everywhere.
    if (rangeRmsDb (measured, c, c + d) <= levelFloorDb)
    {
        object.setProperty (prefix + "_frequency_hz", juce::var());
        object.setProperty (prefix + "_relative_db", juce::var());
        return;
    }

    const auto windowSpan = (double) std::max<juce::int64> (d - 1, 1);

    // Every sample of the window: taking every m-th would fold what lies above r / 2m onto the curve.
    std::vector<double> windowed;
    windowed.reserve ((size_t) d);

    for (juce::int64 j = 0; j < d; ++j)
        windowed.push_back ((double) measured[(size_t) (c + j)] * (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * (double) j / windowSpan)));

    std::vector<float> frequencies (spectrumPoints), levels (spectrumPoints);

    for (int k = 0; k < spectrumPoints; ++k)
    {
        const auto frequency = 20.0 * std::pow (1000.0, (double) k / (double) (spectrumPoints - 1));
        const auto magnitude = std::max (std::abs (singleFrequencySum (windowed, frequency, sampleRate)), 1.0e-9);
        frequencies[(size_t) k] = (float) frequency;
        levels[(size_t) k] = (float) std::max (-120.0, 20.0 * std::log10 (magnitude));
    }

    const auto peak = *std::max_element (levels.begin(), levels.end());
    std::vector<float> smoothed (spectrumPoints);

    for (int i = 0; i < spectrumPoints; ++i)
    {
        double sum = 0.0, weights = 0.0;

        for (int j = -2; j <= 2; ++j)
        {
            if (i + j < 0 || i + j >= spectrumPoints)
                continue;

            const auto weight = spectrumSmoothing[(size_t) (j + 2)];
            sum += weight * (double) (levels[(size_t) (i + j)] - peak);
            weights += weight;
        }

        smoothed[(size_t) i] = (float) (sum / weights);
    }

    setFloatArrayProperty (object, prefix + "_frequency_hz", frequencies);
    setFloatArrayProperty (object, prefix + "_relative_db", smoothed);
}

float readNumberOrNaN (const juce::var& object, const juce::Identifier& key)
{
    const auto* dynamic = object.getDynamicObject();

    if (dynamic == nullptr)
        return notMeasuredDecay;

    const auto& value = dynamic->getProperty (key);

    if (! (value.isDouble() || value.isInt() || value.isInt64()))
        return notMeasuredDecay;

    const auto number = (double) value;
    return std::isfinite (number) ? (float) number : notMeasuredDecay;
}

juce::Array<juce::var> buildReverbFindings (float decayMs, float preDelayMs, float highToMidRatio, float lateTailRmsDbfs)
{
    juce::Array<juce::var> cards;
    const auto decayText = juce::String ((int) std::lround (decayMs)); // to the millisecond, as the pages time it

    if (! std::isfinite (decayMs) || decayMs <= 0.0f)
        cards.add (makeFinding ({ "reverb_decay_unmeasured", "Decay", "No stable RT-like decay estimate was available in this run.", "info" }));
    else if (decayMs < decayShortBelowMs)
        cards.add (makeFinding ({ "reverb_decay_short", "Decay", "Measured tail is short, around " + decayText + " ms RT-like.", "info" }));
    else if (decayMs < decayLongFromMs)
        cards.add (makeFinding ({ "reverb_decay_medium", "Decay", "Measured tail is medium length, around " + decayText + " ms RT-like.", "notice" }));
    else
        cards.add (makeFinding ({ "reverb_decay_long", "Decay", "Measured tail is long, around " + decayText + " ms RT-like.", "notice" }));

    if (std::isfinite (preDelayMs) && preDelayMs > 0.0f)
    {
        // Three significant digits at most, as the page times it: a tenth of a millisecond below 100 ms.
        const auto decimals = std::round (preDelayMs * 10.0f) / 10.0f < 100.0f ? 1 : 0;
        cards.add (makeFinding ({ "reverb_predelay", "Pre-delay", "First strong response arrived about " + fixedDecimalsText (preDelayMs, decimals) + " ms after the impulse.", "info" }));
    }

    if (std::isfinite (highToMidRatio) && highToMidRatio > 0.0f)
    {
        const auto* detail = highToMidRatio < clearDampingBelow  ? "High frequencies decay much faster than the mid band, suggesting clear damping."
                             : highToMidRatio < someDampingBelow ? "High frequencies decay somewhat faster than the mid band."
                                                                 : "High and mid-band decay times are relatively similar.";
        cards.add (makeFinding ({ "reverb_hf_damping", "Tone / damping", detail, "info" }));
    }

    // The level floor is where the reading stops, not a level that was heard.
    if (std::isfinite (lateTailRmsDbfs) && lateTailRmsDbfs <= levelFloorDb)
        cards.add (makeFinding ({ "reverb_late_tail_level", "Late tail", "Late tail RMS lies at or below the -120 dBFS measurement floor.", "info" }));
    else if (std::isfinite (lateTailRmsDbfs))
        cards.add (makeFinding ({ "reverb_late_tail_level", "Late tail", "Late tail RMS measured around " + fixedDecimalsText (lateTailRmsDbfs, 1) + " dBFS.", "info" }));

    return cards;
}

//==============================================================================
void buildReverbTraceSections (TraceReport& report, const TraceReportSnapshot& snapshot, const TraceCapture& capture, double sampleRate)
{
    const auto& meas = capture.measured;
    const auto tail = findReverbTail (meas, sampleRate, secondsToSamples (sampleRate, reverbProgram::impulseAt), secondsToSamples (sampleRate, reverbProgram::impulseTailEnd));
    const juce::var impulse (buildImpulseSection (meas, sampleRate, tail).get());
    const auto preDelayMs = readNumberOrNaN (impulse, "pre_delay_like_ms");
    const juce::var bandDecay (buildBandDecaySection (meas, sampleRate, tail).get());

    auto& measured = *report.measuredBehavior;
    measured.setProperty ("impulse", impulse);
    measured.setProperty ("short_noise_burst", juce::var (buildNoiseBurstSection (meas, sampleRate).get()));
    measured.setProperty ("band_decay", bandDecay);
    measured.setProperty ("stereo", juce::var (buildStereoSection (capture, snapshot, sampleRate, tail).get()));
    measured.setProperty ("impulse_train", juce::var (buildImpulseTrainSection (meas, sampleRate).get()));

    report.summaryCards = buildReverbFindings (reportedDecayMs (impulse),
        preDelayMs,
        readNumberOrNaN (bandDecay, "high_to_mid_decay_ratio"),
        readNumberOrNaN (impulse, "tail_rms_dbfs_0_5_to_3s"));
}
