#include "library/StateDetailText.h"

#include "classification/MeasurementClassification.h"
#include "library/CharacterNaming.h"
#include "library/DiagnosisNumbers.h"
#include "library/FingerprintTexts.h"
#include "library/ProfileInference.h"

#include <cmath>
#include <sstream>

namespace
{
using diagnosisNumbers::finiteReading;

juce::String fixed (float value, int decimals)
{
    return juce::String ((double) finiteReading (value), decimals);
}

/** The stream's default form: up to six significant digits, no trailing zeros. */
juce::String plain (float value)
{
    std::ostringstream stream;
    stream << (double) finiteReading (value);
    return stream.str();
}

juce::String signedValue (float value)
{
    const auto v = finiteReading (value);
    return (v >= 0.0f ? "+" : "") + fixed (v, 1);
}

juce::String percent (float value)
{
    const auto v = finiteReading (value);
    return fixed (v, v >= 10.0f ? 1 : 2);
}

/** The charts' gain-change text: magnitudes under 0.05 read 0, "+" only above 0. */
juce::String gainChangeText (float value, int decimals)
{
    const auto v = std::abs (finiteReading (value)) < 0.05f ? 0.0f : finiteReading (value);
    return (v > 0.0f ? "+" : "") + fixed (v, decimals) + " dB";
}

bool isTargeted (const LibraryStateEntry& entry)
{
    return entry.measurementSupport == measurementSupportTargeted;
}

juce::String section (const juce::String& heading, const juce::String& body)
{
    return heading + "\n" + body;
}

//==============================================================================
juce::String savedTimeLine (juce::int64 savedAtMs)
{
    if (savedAtMs <= 0)
        return "Saved: Unsaved time";

    return "Saved: " + juce::Time (savedAtMs).formatted ("%Y-%m-%d %H:%M");
}

juce::String stimuliLine (const LibraryStateEntry& entry)
{
    juce::StringArray names;

    for (int i = 0; i < juce::jlimit (0, maxStimulusRecipes, entry.stimulusRecipeCount); ++i)
        names.add (stimulusRecipeName (entry.stimulusRecipes[(size_t) i]));

    return "Stimuli: " + (names.isEmpty() ? juce::String ("None") : names.joinIntoString (", "));
}

juce::String headerBlock (const LibraryStateEntry& entry)
{
    juce::StringArray lines {
        savedTimeLine (entry.savedAtMs),
        "Measurement: " + entry.contextLabel + " | State: " + entry.stateLabel,
        formatProfileLine (entry),
        "Subtype: " + measurementSubtypeName (entry.measurementSubtype) + " | Metric Set: " + metricSetName (entry.metricSet),
        stimuliLine (entry)
    };

    const std::pair<const char*, const juce::String*> optionalLines[] {
        { "Maker: ", &entry.manufacturer },
        { "Read: ", &entry.personality },
        { "Tags: ", &entry.traitSummary },
    };

    for (const auto& [caption, text] : optionalLines)
        if (text->isNotEmpty())
            lines.add (caption + *text);

    return lines.joinIntoString ("\n");
}

juce::String findingsSection (const LibraryStateEntry& entry)
{
    juce::StringArray lines;

    for (const auto& phrase : splitPhraseList (entry.findingSummary.isNotEmpty() ? entry.findingSummary : entry.diagnosis))
        lines.add ("- " + phrase);

    if (entry.meaning.isNotEmpty())
    {
        if (! lines.isEmpty())
            lines.add ({});

        lines.add (entry.meaning.trim());
    }

    if (lines.isEmpty())
        lines.add ("No measured findings are available yet.");

    return section ("Measured Findings", lines.joinIntoString ("\n"));
}

//==============================================================================
juce::String toneLine (const LibraryStateEntry& e)
{
    const auto hasResonance = finiteReading (e.resonanceFrequencyHz) > 20.0f;

    if (! (finiteReading (e.responseSpanDb) > 0.0f || hasResonance))
        return {};

    auto line = "Tone  span " + fixed (e.responseSpanDb, 1) + " dB";

    if (hasResonance)
        line << " | resonance " << signedValue (e.resonanceGainDb) << " dB @ " << plain (e.resonanceFrequencyHz) << " Hz";

    return line;
}

juce::String dynamicsLine (const LibraryStateEntry& e)
{
    auto line = "Dyn   ratio " + fixed (e.estimatedRatio, 2) + ":1";

    if (finiteReading (e.thresholdEstimateDb) > -114.0f)
        line << " | threshold " << fixed (e.thresholdEstimateDb, 1) << " dB";

    if (finiteReading (e.kneeWidthEstimateDb) > 0.0f)
        line << " | knee " << fixed (e.kneeWidthEstimateDb, 1) << " dB";

    if (std::abs (finiteReading (e.makeupGainEstimateDb)) >= 0.1f)
        line << " | makeup " << signedValue (e.makeupGainEstimateDb) << " dB";

    return line;
}

juce::String delayLine (const LibraryStateEntry& e)
{
    if (e.measurementSubtype != measurementSubtypeDelay || ! (finiteReading (e.delayTimeMs) > 0.0f))
        return {};

    auto line = "Delay time " + fixed (e.delayTimeMs, 2) + " ms | feedback " + plain (e.delayFeedbackPercent) + "% | taps " + juce::String (e.delayTapCount)
                + " | damping " + signedValue (e.delayDampingDb) + " dB";

    if (finiteReading (e.delayModulationDepthMs) > 0.02f)
        line << " | mod " << fixed (e.delayModulationDepthMs, 2) << " ms";

    if (finiteReading (e.delayModulationRateHz) > 0.0f)
        line << " @ " << fixed (e.delayModulationRateHz, 2) << " Hz";

    if (finiteReading (e.delayToneStabilityPercent) > 0.0f)
        line << " | stable " << plain (e.delayToneStabilityPercent) << "%";

    return line;
}

juce::String reverbLine (const LibraryStateEntry& e)
{
    if (e.measurementSubtype != measurementSubtypeReverb)
        return {};

    if (! (finiteReading (e.reverbPreDelayMs) > 0.0f || finiteReading (e.reverbDecay20Ms) > 0.0f || finiteReading (e.reverbDensity) > 0.0f))
        return {};

    auto line = "Rvb   pre " + fixed (e.reverbPreDelayMs, 2) + " ms | decay20 " + fixed (e.reverbDecay20Ms, 2) + " ms";

    if (finiteReading (e.reverbDecay60Ms) > 0.0f)
        line << " | RT60 " << fixed (e.reverbDecay60Ms, 2) << " ms";

    line << " | density " << fixed (e.reverbDensity, 1) << " | damping " << signedValue (e.reverbDampingDb) << " dB";

    if (finiteReading (e.reverbLateEnergyPercent) > 0.0f)
        line << " | late " << plain (e.reverbLateEnergyPercent) << "%";

    return line;
}

//==============================================================================
juce::String dynamicsRead (const LibraryStateEntry& e)
{
    auto curve = "Threshold sits near " + fixed (e.thresholdEstimateDb, 1) + " dB, ratio reads about " + fixed (e.estimatedRatio, 2) + ":1";

    if (finiteReading (e.kneeWidthEstimateDb) > 0.1f)
        curve << ", and knee width is " << fixed (e.kneeWidthEstimateDb, 1) << " dB";

    if (const auto makeup = finiteReading (e.makeupGainEstimateDb); std::abs (makeup) >= 0.1f)
        curve << ". Makeup lands at " << (makeup > 0.0f ? "+" : "") << fixed (makeup, 1) << " dB";

    const auto timing = "Latency is " + fixed (e.latencyMs, 2) + " ms"
                        + (finiteReading (e.latencyMs) >= 4.0f ? ", so the control likely feels buffered or lookahead-led" : ", so the control should stay relatively direct")
                        + ". CPU load reads " + fixed (e.realtimeLoadPercent, 1) + "%.";

    return juce::StringArray { "Control curve is the primary read here, not the spider chart.", curve + ".", timing }.joinIntoString ("\n");
}

juce::String reverbRead (const LibraryStateEntry& e)
{
    auto onset = "Predelay lands around " + fixed (e.reverbPreDelayMs, 2) + " ms, decay20 reaches about " + fixed (e.reverbDecay20Ms, 1) + " ms";

    if (finiteReading (e.reverbDecay60Ms) > 0.0f)
        onset << ", and RT60 is about " << fixed (e.reverbDecay60Ms, 1) << " ms";

    auto field = "Density reads " + fixed (e.reverbDensity, 1) + ", damping tilts " + gainChangeText (e.reverbDampingDb, 1);

    if (finiteReading (e.reverbLateEnergyPercent) > 0.0f)
        field << ", and late energy sits around " << plain (e.reverbLateEnergyPercent) << "%";

    if (finiteReading (e.stereoWidth) > 0.0f)
        field << ". Width reads " << fixed (e.stereoWidth, 2);

    return juce::StringArray { "Tail shape is the primary read here, not the spider chart.", onset + ".", field + "." }.joinIntoString ("\n");
}
} // namespace

//==============================================================================
juce::String buildStateDetailText (const LibraryStateEntry& entry, const LibraryStateEntry* freshLoad, const LibraryStateEntry* previous)
{
    juce::StringArray sections { headerBlock (entry) };

    if (const auto numbers = formatMeasuredNumbers (entry); numbers.isNotEmpty())
        sections.add (section ("Measured Numbers", numbers));

    const auto signature = entry.behaviorSignature.isNotEmpty() ? entry.behaviorSignature : describeCharacter (characterInputsFromEntry (entry));

    if (signature.isNotEmpty())
        sections.add (section ("Behavior Signature", signature));

    if (const auto read = describeSpecialisedRead (entry); read.isNotEmpty())
        sections.add (section ("Profile Focus", read));

    sections.add (findingsSection (entry));

    if (isTargeted (entry))
    {
        sections.add (section ("Character", describeFingerprintTraits (entry)));
        sections.add (section ("Change From Fresh Load",
            describeFingerprintChange (entry, freshLoad, "No fresh-load baseline is available for this target in this measurement context yet.", "This is the current fresh-load baseline for this target in this measurement context.", "Compared with fresh load,")));
        sections.add (section ("After You Moved Controls",
            describeFingerprintChange (entry, previous, "No earlier measured state is available yet, so parameter movement cannot be compared yet.", "This state still matches the previous measured scan.", "Compared with the previous measured state,")));
    }
    else
    {
        sections.add (section ("Profile Coverage", describeSavedFallback (entry)));
    }

    return sections.joinIntoString ("\n\n");
}

juce::String formatMeasuredNumbers (const LibraryStateEntry& entry)
{
    if (! entry.hasMetricSnapshot)
        return {};

    const auto& e = entry;
    juce::StringArray lines { toneLine (e), dynamicsLine (e), delayLine (e), reverbLine (e) };
    lines.add ("Color THD " + percent (e.thdPercent) + "% | IMD " + percent (e.imdPercent) + "% | alias " + percent (e.aliasRatioPercent) + "%");
    lines.add ("Space corr " + fixed (e.stereoCorrelation, 2) + " | width " + fixed (e.stereoWidth, 2) + " | delay " + fixed (e.interChannelDelayMs, 2) + " ms");
    lines.add ("Cost  latency " + fixed (e.latencyMs, 2) + " ms | CPU " + fixed (e.realtimeLoadPercent, 1) + "%");
    lines.removeEmptyStrings();
    return lines.joinIntoString ("\n");
}

juce::String formatProfileLine (const LibraryStateEntry& entry)
{
    const auto texts = describeFamilyAndSupport (entry);
    return "Host Category: " + (entry.hostCategory.isNotEmpty() ? entry.hostCategory : juce::String ("Unclassified")) + " | Profile: " + texts.family + " | Coverage: " + texts.support;
}

juce::String describeSpecialisedRead (const LibraryStateEntry& entry)
{
    if (isTargeted (entry))
    {
        const auto subtype = entry.measurementSubtype;

        if (entry.measurementProfile == measurementProfileDynamics || subtype == measurementSubtypeCompressor || subtype == measurementSubtypeLimiter || subtype == measurementSubtypeGateExpander)
            return dynamicsRead (entry);

        if (subtype == measurementSubtypeReverb)
            return reverbRead (entry);

        return {};
    }

    switch (inferProfileFromNames (entry))
    {
        case displayProfileReverb:
            return "This looks like a reverb candidate, but Brivolan only has the shared fallback read for this state. Tail shape, predelay, density, and late-field character are not being plotted as if they were measured yet.";
        case displayProfileDynamics:
            return "This looks like a dynamics candidate, but Brivolan only has the shared fallback read for this state. Control-curve and timing behaviour are not being plotted as if they were measured yet.";
        default:
            return {};
    }
}
