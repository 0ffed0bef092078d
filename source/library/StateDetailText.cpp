/*
 * Builds the full text shown for one saved state. It holds a header, then measured numbers,
 * behaviour signature, profile focus and findings, then either fingerprint comparisons (targeted
 * states) or a profile coverage note. Each line or sentence names a figure only where holdsFigure
 * says the entry holds it, and drops out when none remain, so sections shrink instead of printing
 * zeros. Thresholds read values through finiteReading, so non-finite readings behave as 0.
 * Sections are separated by blank lines and the lines within them by newlines.
 */
#include "library/StateDetailText.h"

#include "classification/MeasurementClassification.h"
#include "library/CharacterNaming.h"
#include "library/DiagnosisNumbers.h"
#include "library/FingerprintTexts.h"
#include "library/LibraryTextNumbers.h"
#include "library/MeasuredFigures.h"
#include "library/ProfileInference.h"

#include <cmath>
#include <utility>

namespace
{
using diagnosisNumbers::finiteReading;

juce::String fixed (float value, int decimals)
{
    return formatLibraryNumber (value, decimals);
}

juce::String plain (float value)
{
    return formatPlainLibraryNumber (value);
}

juce::String signedValue (float value)
{
    return formatSignedLibraryNumber (value);
}

// Two decimals below 10 and one from 10 up, so small distortion figures keep their detail. A
// non-finite value prints as 0.
juce::String percent (float value)
{
    const auto v = finiteReading (value);
    return fixed (v, v >= 10.0f ? 1 : 2);
}

// Decides between the fingerprint sections and the coverage note, and between measured and
// inferred profile focus.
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
    // A zero or negative timestamp means the save time is unknown.
    if (savedAtMs <= 0)
        return "Saved: Unsaved time";

    // The timestamp is milliseconds since the epoch, formatted in local time.
    return "Saved: " + juce::Time (savedAtMs).formatted ("%Y-%m-%d %H:%M");
}

juce::String stimuliLine (const LibraryStateEntry& entry)
{
    juce::StringArray names;

    // The count is clamped to 0..maxStimulusRecipes, so the loop stays inside the recipe array; a
    // negative count lists none.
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

    // Each caption is paired with a pointer to the entry's field, and the entry outlives the loop.
    const std::pair<const char*, const juce::String*> optionalLines[] {
        { "Maker: ", &entry.manufacturer },
        { "Read: ", &entry.personality },
        { "Tags: ", &entry.traitSummary },
    };

    // Appended after the fixed lines in the order Maker, Read, Tags, each only when its text is
    // non-empty.
    for (const auto& [caption, text] : optionalLines)
        if (text->isNotEmpty())
            lines.add (caption + *text);

    return lines.joinIntoString ("\n");
}

juce::String findingsSection (const LibraryStateEntry& entry)
{
    juce::StringArray lines;

    // The finding summary is preferred, and the diagnosis is used when it is empty.
    for (const auto& phrase : splitPhraseList (entry.findingSummary.isNotEmpty() ? entry.findingSummary : entry.diagnosis))
        lines.add ("- " + phrase);

    if (entry.meaning.isNotEmpty())
    {
        // The blank separator goes in only when bullets come before the meaning.
        if (! lines.isEmpty())
            lines.add ({});

        lines.add (entry.meaning.trim());
    }

    // Placeholder when there are neither findings nor meaning.
    if (lines.isEmpty())
        lines.add ("No measured findings are available yet.");

    return section ("Measured Findings", lines.joinIntoString ("\n"));
}

//==============================================================================
/** A figure the entry holds; a line or sentence leaves out every figure it does not. */
bool holds (const LibraryStateEntry& e, const char* attribute)
{
    return holdsFigure (e, attribute);
}

/** `label` and the parts joined with " | "; empty without parts. */
juce::String numbersLine (const juce::String& label, const juce::StringArray& parts)
{
    // An empty result lets formatMeasuredNumbers drop the whole line.
    return parts.isEmpty() ? juce::String() : label + parts.joinIntoString (" | ");
}

juce::String toneLine (const LibraryStateEntry& e)
{
    // The line appears only with a positive span or a resonance above 20 Hz. With the span held at
    // 0 and a resonance at 15 Hz, there is no tone line.
    const auto hasSpan = holds (e, "responseSpanDb") && finiteReading (e.responseSpanDb) > 0.0f;
    const auto hasResonance = holds (e, "resonanceFrequencyHz") && finiteReading (e.resonanceFrequencyHz) > 20.0f;

    if (! (hasSpan || hasResonance))
        return {};

    juce::StringArray parts;

    // Once the line qualifies, the span is printed whenever it is held, even at 0.
    if (holds (e, "responseSpanDb"))
        parts.add ("span " + fixed (e.responseSpanDb, 1) + " dB");

    if (hasResonance && holds (e, "resonanceGainDb"))
        parts.add ("resonance " + signedValue (e.resonanceGainDb) + " dB @ " + plain (e.resonanceFrequencyHz) + " Hz");

    return numbersLine ("Tone  ", parts);
}

juce::String dynamicsLine (const LibraryStateEntry& e)
{
    juce::StringArray parts;

    if (holds (e, "estimatedRatio"))
        parts.add ("ratio " + fixed (e.estimatedRatio, 2) + ":1");

    // A threshold of -114 dB or below is treated as not found.
    if (holds (e, "thresholdEstimateDb") && finiteReading (e.thresholdEstimateDb) > -114.0f)
        parts.add ("threshold " + fixed (e.thresholdEstimateDb, 1) + " dB");

    if (holds (e, "kneeWidthEstimateDb") && finiteReading (e.kneeWidthEstimateDb) > 0.0f)
        parts.add ("knee " + fixed (e.kneeWidthEstimateDb, 1) + " dB");

    // Makeup below 0.1 dB either way is left out.
    if (holds (e, "makeupGainEstimateDb") && std::abs (finiteReading (e.makeupGainEstimateDb)) >= 0.1f)
        parts.add ("makeup " + signedValue (e.makeupGainEstimateDb) + " dB");

    return numbersLine ("Dyn   ", parts);
}

juce::String delayLine (const LibraryStateEntry& e)
{
    // Only a delay-subtype state with a held, positive delay time gets this line. The feedback,
    // taps and damping fields below print without their own holds checks.
    if (e.measurementSubtype != measurementSubtypeDelay || ! holds (e, "delayTimeMs") || ! (finiteReading (e.delayTimeMs) > 0.0f))
        return {};

    auto line = "Delay time " + fixed (e.delayTimeMs, 2) + " ms | feedback " + plain (e.delayFeedbackPercent) + "% | taps " + juce::String (e.delayTapCount)
                + " | damping " + signedValue (e.delayDampingDb) + " dB";

    // Modulation depth shows only above 0.02 ms.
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
    // Only reverb-subtype states get a reverb line.
    if (e.measurementSubtype != measurementSubtypeReverb)
        return {};

    const auto positive = [&e] (const char* attribute, float value)
    { return holds (e, attribute) && finiteReading (value) > 0.0f; };

    // At least one of these four must be held and positive. Late energy alone does not qualify the
    // line.
    if (! (positive ("reverbPreDelayMs", e.reverbPreDelayMs) || positive ("reverbDecay20Ms", e.reverbDecay20Ms) || positive ("reverbDensity", e.reverbDensity)
            || positive ("reverbDecay60Ms", e.reverbDecay60Ms)))
        return {};

    juce::StringArray parts;

    // Once the line qualifies, pre-delay and the 20 dB burst time print whenever they are held,
    // even at 0; the RT-like decay and late energy need positive values.
    if (holds (e, "reverbPreDelayMs"))
        parts.add ("pre " + fixed (e.reverbPreDelayMs, 2) + " ms");

    // Named as the dashboard names them: the noise burst's 20 dB fall and the impulse's RT-like decay.
    if (holds (e, "reverbDecay20Ms"))
        parts.add ("burst -20 dB in " + fixed (e.reverbDecay20Ms, 2) + " ms");

    if (positive ("reverbDecay60Ms", e.reverbDecay60Ms))
        parts.add ("RT-like decay " + fixed (e.reverbDecay60Ms, 2) + " ms");

    if (holds (e, "reverbDensity"))
        parts.add ("density " + fixed (e.reverbDensity, 1));

    if (holds (e, "reverbDampingDb"))
        parts.add ("damping " + signedValue (e.reverbDampingDb) + " dB");

    if (positive ("reverbLateEnergyPercent", e.reverbLateEnergyPercent))
        parts.add ("late " + plain (e.reverbLateEnergyPercent) + "%");

    return numbersLine ("Rvb   ", parts);
}

/** `label` and the parts of the figures the entry holds; empty when it holds none. */
juce::String heldFiguresLine (const LibraryStateEntry& e, const juce::String& label, std::initializer_list<std::pair<const char*, juce::String>> parts)
{
    // The caller builds every part text before this filter, so formatting runs even for figures
    // that are dropped.
    juce::StringArray held;

    for (const auto& [attribute, text] : parts)
        if (holds (e, attribute))
            held.add (text);

    return numbersLine (label, held);
}

juce::String driveLine (const LibraryStateEntry& e)
{
    return heldFiguresLine (e, "Drive ", { { "driveGainChangeDb", "hottest 1 kHz step " + signedValue (e.driveGainChangeDb) + " dB" }, { "driveCompressionDb", "compression " + signedValue (e.driveCompressionDb) + " dB" } });
}

juce::String colourLine (const LibraryStateEntry& e)
{
    return heldFiguresLine (e, "Color ", { { "thdPercent", "THD " + percent (e.thdPercent) + "%" }, { "imdPercent", "IMD " + percent (e.imdPercent) + "%" }, { "aliasRatioPercent", "alias " + percent (e.aliasRatioPercent) + "%" } });
}

juce::String spaceLine (const LibraryStateEntry& e)
{
    return heldFiguresLine (e, "Space ", { { "stereoCorrelation", "corr " + fixed (e.stereoCorrelation, 2) }, { "stereoWidth", "width " + fixed (e.stereoWidth, 2) }, { "interChannelDelayMs", "delay " + fixed (e.interChannelDelayMs, 2) + " ms" } });
}

juce::String costLine (const LibraryStateEntry& e)
{
    return heldFiguresLine (e, "Cost  ", { { "latencyMs", "latency " + fixed (e.latencyMs, 2) + " ms" }, { "realtimeLoadPercent", "CPU " + fixed (e.realtimeLoadPercent, 1) + "%" } });
}

//==============================================================================
/** The latency sentence and the CPU sentence, each where the entry holds its figure. */
juce::String timingSentences (const LibraryStateEntry& e)
{
    juce::StringArray sentences;

    // The 4 ms boundary picks the wording: 5.3 ms reads as buffered or lookahead-led, 2 ms as
    // direct.
    if (holds (e, "latencyMs"))
        sentences.add ("Latency is " + fixed (e.latencyMs, 2) + " ms"
                       + (finiteReading (e.latencyMs) >= 4.0f ? ", so the control likely feels buffered or lookahead-led." : ", so the control should stay relatively direct."));

    if (holds (e, "realtimeLoadPercent"))
        sentences.add ("CPU load reads " + fixed (e.realtimeLoadPercent, 1) + "%.");

    // Joined with a blank because each sentence already carries its own period.
    return sentences.joinIntoString (" ");
}

juce::String dynamicsRead (const LibraryStateEntry& e)
{
    juce::StringArray curve;

    if (holds (e, "thresholdEstimateDb") && finiteReading (e.thresholdEstimateDb) > -114.0f)
        curve.add ("Threshold sits near " + fixed (e.thresholdEstimateDb, 1) + " dB");

    // The opening clause is capitalised and a following one is not, giving "Threshold sits near …,
    // ratio reads about …:1".
    if (holds (e, "estimatedRatio"))
        curve.add ((curve.isEmpty() ? "Ratio reads about " : "ratio reads about ") + fixed (e.estimatedRatio, 2) + ":1");

    auto curveText = curve.joinIntoString (", ");

    // The knee joins only after a threshold or ratio clause, and only above 0.1 dB.
    if (holds (e, "kneeWidthEstimateDb") && finiteReading (e.kneeWidthEstimateDb) > 0.1f && curveText.isNotEmpty())
        curveText << ", and knee width is " << fixed (e.kneeWidthEstimateDb, 1) << " dB";

    // With neither threshold nor ratio, a not-measured sentence stands in their place.
    if (curveText.isEmpty())
        curveText = "The control curve's threshold and ratio were not measured for this state";

    // Makeup becomes its own sentence and also follows the not-measured sentence.
    if (const auto makeup = finiteReading (e.makeupGainEstimateDb); holds (e, "makeupGainEstimateDb") && std::abs (makeup) >= 0.1f)
        curveText << ". Makeup lands at " << signedValue (makeup) << " dB";

    // The trailing "." added here closes whatever curve text was built.
    juce::StringArray lines { "Control curve is the primary read here, not the spider chart.", curveText + "." };

    if (const auto timing = timingSentences (e); timing.isNotEmpty())
        lines.add (timing);

    return lines.joinIntoString ("\n");
}

juce::String reverbRead (const LibraryStateEntry& e)
{
    juce::StringArray onset;

    if (holds (e, "reverbPreDelayMs"))
        onset.add ("Predelay lands around " + fixed (e.reverbPreDelayMs, 2) + " ms");

    // The case of each clause depends on whether it opens the list. The RT-like clause takes "and"
    // when it follows another, giving "Predelay …, the noise burst …, and the RT-like decay …".
    if (holds (e, "reverbDecay20Ms"))
        onset.add ((onset.isEmpty() ? "The noise burst falls 20 dB in about " : "the noise burst falls 20 dB in about ") + fixed (e.reverbDecay20Ms, 1) + " ms");

    if (holds (e, "reverbDecay60Ms") && finiteReading (e.reverbDecay60Ms) > 0.0f)
        onset.add ((onset.isEmpty() ? "The RT-like decay is about " : "and the RT-like decay is about ") + fixed (e.reverbDecay60Ms, 1) + " ms");

    juce::StringArray field;

    if (holds (e, "reverbDensity"))
        field.add ("Density reads " + fixed (e.reverbDensity, 1));

    if (holds (e, "reverbDampingDb"))
        field.add ((field.isEmpty() ? "Damping tilts " : "damping tilts ") + formatLibraryGainChange (e.reverbDampingDb, 1));

    if (holds (e, "reverbLateEnergyPercent") && finiteReading (e.reverbLateEnergyPercent) > 0.0f)
        field.add ((field.isEmpty() ? "Late energy sits around " : "and late energy sits around ") + plain (e.reverbLateEnergyPercent) + "%");

    juce::StringArray lines { "Tail shape is the primary read here, not the spider chart." };
    lines.add (onset.isEmpty() ? juce::String ("Predelay and decay were not measured for this state.") : onset.joinIntoString (", ") + ".");

    auto fieldText = field.joinIntoString (", ");

    // Width either opens the field text or follows it as a new sentence.
    if (holds (e, "stereoWidth") && finiteReading (e.stereoWidth) > 0.0f)
        fieldText << (fieldText.isEmpty() ? "Width reads " : ". Width reads ") << fixed (e.stereoWidth, 2);

    // The field line is dropped when no field figure or width qualifies.
    if (fieldText.isNotEmpty())
        lines.add (fieldText + ".");

    return lines.joinIntoString ("\n");
}

/** What the drive does to the level: from the gain against the quietest step where measured, else from the hottest step's change alone. */
juce::String driveBehaviour (const LibraryStateEntry& e)
{
    // A held compression figure counts directly. Without it, the negated gain change stands in, so
    // a -1.2 dB change at the hottest step reads as 1.2 dB of compression.
    const auto compresses = holds (e, "driveCompressionDb") ? finiteReading (e.driveCompressionDb) : -finiteReading (e.driveGainChangeDb);

    if (compresses >= 0.5f)
        return "so the drive compresses as it saturates";

    // Values within ±0.5 dB count as leaving the level unchanged.
    return compresses <= -0.5f ? "so the drive lifts the level" : "so the drive leaves the level about where it was";
}

juce::String saturationRead (const LibraryStateEntry& e)
{
    const auto hasChange = holds (e, "driveGainChangeDb"), hasCompression = holds (e, "driveCompressionDb");

    if (! (hasChange || hasCompression))
        return {};

    juce::StringArray clauses;

    if (hasChange)
        clauses.add ("At the hottest 1 kHz drive step the level changes by " + signedValue (e.driveGainChangeDb) + " dB");

    if (hasCompression)
    {
        const auto compression = finiteReading (e.driveCompressionDb);
        // Under 0.05 dB either way counts as the same gain. A positive compression figure means
        // less gain than at the quietest step.
        const auto against = std::abs (compression) < 0.05f ? juce::String ("the same gain as at the quietest step")
                                                            : fixed (std::abs (compression), 1) + " dB " + (compression > 0.0f ? "less" : "more") + " gain than at the quietest step";
        // After the change clause this continues the same sentence; on its own it needs a subject
        // of its own.
        clauses.add (hasChange ? against : "The hottest 1 kHz drive step gets " + against);
    }

    // The behaviour clause always ends the sentence.
    clauses.add (driveBehaviour (e));
    return "Drive curve is the primary read here, not the spider chart.\n" + clauses.joinIntoString (", ") + ".";
}
} // namespace

//==============================================================================
juce::String buildStateDetailText (const LibraryStateEntry& entry, const LibraryStateEntry* freshLoad, const LibraryStateEntry* previous)
{
    // The header is always first. Each later section is added only when its body is non-empty,
    // except findings, which are always added.
    juce::StringArray sections { headerBlock (entry) };

    if (const auto numbers = formatMeasuredNumbers (entry); numbers.isNotEmpty())
        sections.add (section ("Measured Numbers", numbers));

    // The stored signature is preferred; otherwise one is described from the entry's character
    // inputs.
    const auto signature = entry.behaviorSignature.isNotEmpty() ? entry.behaviorSignature : describeCharacter (characterInputsFromEntry (entry));

    if (signature.isNotEmpty())
        sections.add (section ("Behavior Signature", signature));

    if (const auto read = describeSpecialisedRead (entry); read.isNotEmpty())
        sections.add (section ("Profile Focus", read));

    sections.add (findingsSection (entry));

    // For targeted states, each comparison receives its baseline pointer and three texts: one for
    // no baseline, one for an unchanged state, and the lead-in for a change.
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
        // Non-targeted states get the coverage note instead of fingerprint comparisons.
        sections.add (section ("Profile Coverage", describeSavedFallback (entry)));
    }

    return sections.joinIntoString ("\n\n");
}

juce::String formatMeasuredNumbers (const LibraryStateEntry& entry)
{
    // Without a metric snapshot the result is empty, so no Measured Numbers section is added.
    if (! entry.hasMetricSnapshot)
        return {};

    const auto& e = entry;
    juce::StringArray lines { toneLine (e), dynamicsLine (e), delayLine (e), reverbLine (e), driveLine (e), colourLine (e), spaceLine (e), costLine (e) };
    // Lines with nothing held are removed; the remaining lines keep the fixed order above.
    lines.removeEmptyStrings();
    return lines.joinIntoString ("\n");
}

juce::String formatProfileLine (const LibraryStateEntry& entry)
{
    const auto texts = describeFamilyAndSupport (entry);
    // An empty host category shows as "Unclassified".
    return "Host Category: " + (entry.hostCategory.isNotEmpty() ? entry.hostCategory : juce::String ("Unclassified")) + " | Profile: " + texts.family + " | Coverage: " + texts.support;
}

juce::String describeSpecialisedRead (const LibraryStateEntry& entry)
{
    if (isTargeted (entry))
    {
        const auto subtype = entry.measurementSubtype;

        // Tested before reverb and saturator, so a dynamics profile gets the dynamics read
        // whatever its subtype.
        if (entry.measurementProfile == measurementProfileDynamics || subtype == measurementSubtypeCompressor || subtype == measurementSubtypeLimiter || subtype == measurementSubtypeGateExpander)
            return dynamicsRead (entry);

        if (subtype == measurementSubtypeReverb)
            return reverbRead (entry);

        if (subtype == measurementSubtypeSaturator)
            return saturationRead (entry);

        // Other targeted subtypes get no Profile Focus section.
        return {};
    }

    // Non-targeted states get a notice only when the inference gives Reverb or Dynamics; Delay and
    // Shared give none.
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
