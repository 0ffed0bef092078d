/*
 * Picks the hosted parameters worth probing and prepares each for its probe.
 * collectMappingCandidates first indexes each band's enable, frequency and Q parameters by the
 * number in their names. It then drops ineligible parameters and scores each remaining one from
 * its name words, label units and the focus of the reality-check mode, keeping those above 0.25.
 * Each kept candidate gets a probe step, its current value, band number and linked enable
 * parameter. Gain controls also get their 0, +6 and −6 role values and their band's frequency and
 * Q companions at probe values. The list is then sorted and capped.
 */
#include "processor/mapping/MappingCandidates.h"

#include "classification/KeywordScoring.h"
#include "processor/hosting/HostedParameterText.h"

#include <climits>
#include <map>

namespace
{
// These word lists are shared by the band tables, role scoring and candidate setup; a gain-word
// match is what earns a control its role values.
const juce::StringArray gainWords { "gain", "boost", "cut" };
const juce::StringArray frequencyWords { "freq", "frequency", "cutoff" };
const juce::StringArray qWords { "q", "bandwidth", "resonance", "reso" };

/** Band number -> parameter index; the first entry of a band stays. */
using BandTable = std::map<int, int>;

// Per-band index of enable, frequency and Q parameters. emplace never overwrites, so when band 3
// has two frequency parameters, the lower parameter index stays.
struct BandTables
{
    BandTable enable, frequency, q;
};

juce::String normalisedNameOf (const juce::AudioProcessorParameter& parameter)
{
    return normaliseKeywordText (parameter.getName (64).trim());
}

// Every non-null parameter with a band number is indexed, eligible or not, so a candidate can link
// to companions that are never probed themselves. One parameter lands in several tables when its
// name holds words of several roles.
BandTables buildBandTables (const juce::Array<juce::AudioProcessorParameter*>& parameters)
{
    BandTables tables;

    for (int index = 0; index < parameters.size(); ++index)
    {
        const auto* parameter = parameters[index];
        if (parameter == nullptr)
            continue;

        const auto name = normalisedNameOf (*parameter);
        if (name.trim().isEmpty())
            continue;

        const auto band = parseTrailingBandNumber (name);
        if (band < 0)
            continue;

        // Names with channel or automation words stay out of the enable table even when they also
        // hold an on or active word.
        if (containsAnyKeyword (name, { "enable", "enabled", "active", "activate", "on", "used" })
            && ! containsAnyKeyword (name, { "auto", "mono", "stereo", "left", "right" }))
            tables.enable.emplace (band, index);

        if (containsAnyKeyword (name, frequencyWords))
            tables.frequency.emplace (band, index);
        if (containsAnyKeyword (name, qWords))
            tables.q.emplace (band, index);
    }

    return tables;
}

bool isEligible (const juce::AudioProcessorParameter& parameter, const juce::String& name)
{
    static const juce::StringArray excluded { "meter", "analysis", "analyzer", "display", "scope", "trace", "bypass", "preset", "random", "learn", "oversampling", "oversample", "quality", "lookahead", "latency", "mode", "style", "type", "sync", "link", "sidechain", "compare", "solo", "mute" };

    // Requiring at least 17 steps drops switches and short choice lists. Any excluded word removes
    // the control whatever it would score.
    return parameter.isAutomatable() && ! parameter.isMetaParameter() && name.trim().isNotEmpty() && ! isMeterCategory (parameter.getCategory())
           && parameter.getNumSteps() >= 17 && ! containsAnyKeyword (name, excluded);
}

// 2/(steps−1) spans two steps and is clamped to 0.08..0.16. For example, 17 steps gives 0.125, 101
// steps gives 0.02 raised to 0.08, and 13 steps gives 0.1667 lowered to 0.16. Counts below 2 or
// above 4095 take 0.08.
float probeStepFor (int steps) noexcept
{
    if (steps < 2 || steps > 4095)
        return 0.08f;
    return juce::jmin (0.16f, juce::jmax (2.0f / (float) (steps - 1), 0.08f));
}

int entryOf (const BandTable& table, int band) noexcept
{
    const auto found = table.find (band);
    // -1 marks a band with no entry; juce::Array's operator[] returns nullptr for that index,
    // which findGainRoleValues relies on.
    return found != table.end() ? found->second : -1;
}

void findGainRoleValues (MappingCandidate& candidate, const juce::Array<juce::AudioProcessorParameter*>& parameters, const BandTables& tables)
{
    const auto& parameter = *parameters[candidate.parameterIndex];
    // The display numbers 0, +6 and −6 are requested with the current value passed in, raised to
    // at least 0.78 for +6 and lowered to at most 0.22 for −6. For example, a current value of 0.5
    // passes 0.78 and 0.22.
    candidate.neutralValue = findValueForDisplayNumber (parameter, displayNumberPlain, 0.0f, candidate.currentValue);
    candidate.plusSixValue = findValueForDisplayNumber (parameter, displayNumberPlain, 6.0f, juce::jmax (0.78f, candidate.currentValue));
    candidate.minusSixValue = findValueForDisplayNumber (parameter, displayNumberPlain, -6.0f, juce::jmin (0.22f, candidate.currentValue));

    if (candidate.bandNumber < 0)
        return;

    // When the band has no frequency entry, the lookup yields nullptr and frequencyProbeValue is
    // left unchanged; the same holds for Q below.
    candidate.frequencyParameterIndex = entryOf (tables.frequency, candidate.bandNumber);
    if (const auto* frequency = parameters[candidate.frequencyParameterIndex])
        candidate.frequencyProbeValue = findValueForDisplayNumber (*frequency, displayNumberFrequency, 1000.0f, 0.5f);

    candidate.qParameterIndex = entryOf (tables.q, candidate.bandNumber);
    if (const auto* q = parameters[candidate.qParameterIndex])
        candidate.qProbeValue = findValueForDisplayNumber (*q, displayNumberQ, 0.7f, 0.35f);
}

float focusTerm (const juce::String& name, int realityCheckMode)
{
    static const juce::StringArray eqWords { "gain", "boost", "cut", "freq", "frequency", "cutoff", "bell", "shelf", "notch", "filter", "band", "q", "bandwidth", "resonance", "reso", "low", "mid", "high", "bass", "treble", "presence" };
    static const juce::StringArray compWords { "threshold", "thresh", "ratio", "attack", "atk", "release", "rel", "knee", "makeup", "ceiling", "limit", "gate", "expander", "hold" };
    static const juce::StringArray reverbWords { "reverb", "verb", "predelay", "pre delay", "decay", "tail", "size", "room", "hall", "plate", "diffusion", "early", "late", "damp", "damping", "space", "distance", "mix", "dry", "wet" };
    static const juce::StringArray harmonicWords { "drive", "satur", "clip", "distort", "color", "colour", "tone", "warmth", "bias", "tube", "tape", "exciter", "air" };

    // Modes above 3 fall back to 3, while 0 and negative modes take the EQ list; mode 5 uses the
    // harmonic words. A match adds 2.6 (2.4 for EQ) and a miss subtracts 2.8.
    const auto mode = juce::jmin (3, realityCheckMode);

    switch (mode)
    {
        case 1: return containsAnyKeyword (name, compWords) ? 2.6f : -2.8f;
        case 2: return containsAnyKeyword (name, reverbWords) ? 2.6f : -2.8f;
        case 3: return containsAnyKeyword (name, harmonicWords) ? 2.6f : -2.8f;
        default: return containsAnyKeyword (name, eqWords) ? 2.4f : -2.8f;
    }
}
} // namespace

//==============================================================================
int parseTrailingBandNumber (const juce::String& text) noexcept
{
    // Returns the value of the last digit run anywhere in the text, not only at its end: "band 3
    // gain" gives 3, "eq1 band12" gives 12, and text without digits gives -1. Each new run
    // restarts at 0, which drops the earlier run.
    auto result = -1;
    auto inRun = false;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (! juce::CharacterFunctions::isDigit (c))
        {
            inRun = false;
            continue;
        }

        const auto digit = (int) (c - '0');

        if (! inRun)
            result = 0;

        inRun = true;
        // The value saturates at INT_MAX instead of overflowing, and further digits of the same
        // run keep it there.
        result = result > (INT_MAX - digit) / 10 ? INT_MAX : result * 10 + digit;
    }

    return result;
}

// Bonuses add up across groups. For example, "threshold" with label "dB", mode 1 and 64 or more
// steps scores 4.6 + 1.0 + 2.6 + 0.6 = 8.8. In mode 0 the focus term is −2.8, so the same control
// totals 3.4.
float scoreControlRole (int numSteps, const juce::String& name, const juce::String& label, int realityCheckMode)
{
    const auto labelHas = [&label] (const char* unit)
    { return label.trim().containsIgnoreCase (unit); };
    auto score = 0.0f;

    if (containsAnyKeyword (name, gainWords))
        score += 5.2f;
    if (containsAnyKeyword (name, { "freq", "frequency", "cutoff", "bell", "shelf", "notch", "filter", "band" }))
        score += 4.8f;
    if (containsAnyKeyword (name, { "threshold", "ratio", "attack", "release", "knee" }))
        score += 4.6f;
    if (containsAnyKeyword (name, { "drive", "satur", "clip", "distort", "color", "colour", "tone", "warmth", "bias" }))
        score += 4.2f;
    if (containsAnyKeyword (name, { "feedback", "decay", "damp", "size", "predelay", "time", "depth", "rate" }))
        score += 3.8f;
    if (containsAnyKeyword (name, { "stereo", "width", "spread", "pan" }))
        score += 3.2f;
    if (containsAnyKeyword (name, qWords))
        score += 2.8f;
    // containsIgnoreCase means the label need only hold the unit somewhere, in any case.
    if (labelHas ("Hz") || labelHas ("kHz"))
        score += 1.2f;
    if (labelHas ("dB"))
        score += 1.0f;
    if (labelHas ("ms"))
        score += 0.9f;
    if (labelHas ("%"))
        score += 0.6f;
    if (containsAnyKeyword (name, { "input", "output", "trim", "master", "mix", "dry", "wet" }))
        score -= 1.4f;
    // A Q word alone nets 2.8 − 0.9 = 1.9; with a frequency or gain word also in the name, the Q
    // bonus stays whole.
    if (containsAnyKeyword (name, qWords) && ! containsAnyKeyword (name, { "freq", "frequency", "gain", "boost", "cut" }))
        score -= 0.9f;

    score += focusTerm (name, realityCheckMode);

    if (numSteps >= 64)
        score += 0.6f;

    return score;
}

std::vector<MappingCandidate> collectMappingCandidates (const juce::Array<juce::AudioProcessorParameter*>& parameters, int realityCheckMode)
{
    std::vector<MappingCandidate> candidates;
    candidates.reserve ((size_t) parameters.size());
    // The tables are built once over all parameters, before any filtering.
    const auto tables = buildBandTables (parameters);

    for (int index = 0; index < parameters.size(); ++index)
    {
        const auto* parameter = parameters[index];
        if (parameter == nullptr)
            continue;

        MappingCandidate candidate;
        candidate.name = parameter->getName (64).trim();
        candidate.normalisedName = normaliseKeywordText (candidate.name);

        if (! isEligible (*parameter, candidate.normalisedName))
            continue;

        candidate.parameterIndex = index;
        candidate.label = parameter->getLabel().trim();
        candidate.stepCount = parameter->getNumSteps();
        candidate.roleScore = scoreControlRole (candidate.stepCount, candidate.normalisedName, candidate.label, realityCheckMode);

        // The score must be strictly above 0.25, so a score of exactly 0.25 is dropped.
        if (! (candidate.roleScore > 0.25f))
            continue;

        candidate.probeStep = probeStepFor (candidate.stepCount);
        candidate.currentValue = limitToUnit (parameter->getValue());

        if (candidate.currentValue - candidate.probeStep < 0.0f && candidate.currentValue + candidate.probeStep > 1.0f)
            continue;

        candidate.bandNumber = parseTrailingBandNumber (candidate.normalisedName);

        // A band control is linked to its band's enable parameter only if its name also holds a
        // role word. The link adds 0.6 to the score, which can move the control up in the sort.
        if (candidate.bandNumber >= 0)
        {
            static const juce::StringArray bandRoleWords { "gain", "boost", "cut", "freq", "frequency", "q", "bandwidth", "resonance", "reso", "band" };
            const auto& name = candidate.normalisedName;
            const auto hasRoleWord = std::any_of (bandRoleWords.begin(), bandRoleWords.end(), [&name] (const juce::String& word)
                { return containsKeyword (name, word); });
            const auto enable = entryOf (tables.enable, candidate.bandNumber);

            if (hasRoleWord && enable >= 0)
            {
                candidate.enableParameterIndex = enable;
                candidate.roleScore += 0.6f;
            }
        }

        // Only gain-word controls get role values and band companions.
        if (containsAnyKeyword (candidate.normalisedName, gainWords))
            findGainRoleValues (candidate, parameters, tables);

        candidates.push_back (std::move (candidate));
    }

    sortMappingCandidates (candidates);

    // Truncation comes after sorting, so the first maxMappingCandidates in sorted order survive.
    if (candidates.size() > maxMappingCandidates)
        candidates.resize (maxMappingCandidates);

    return candidates;
}
