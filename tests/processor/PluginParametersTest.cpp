/*
 * Checks the processor's 21 parameters: their order, ids, names and defaults, their ranges and
 * choice texts, and the text each value reads as. It also checks that the accessors tolerate
 * unknown ids and out-of-range indexes, and how the rounding helpers behave. Saved state is
 * checked as binary XML: it must round-trip into a second instance and re-save to the same bytes.
 * Foreign, garbage, truncated, null or empty blocks must leave every parameter as it was, and
 * restored values are clamped, with unknown children and attributes dropped.
 */
#include "processor/BrivolanAudioProcessor.h"
#include "test_utils/ProcessorParameters.h"
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>

namespace plugin_parameters_test
{
namespace
{
// One row of the expected table, compared by position with the processor's parameter list.
struct ParameterDefault
{
    const char* id;
    const char* name;
    float raw;
};

// Defaults as raw values: choice index, 0/1 for flags, the unit value for floats.
constexpr ParameterDefault expectedParameters[] = {
    { "analysis_mode", "Analysis Mode", 0.0f },
    { "reality_check_mode", "Reality Check", 0.0f },
    { "trace_focus", "Trace Focus", 0.0f },
    { "trace_path", "Trace Path", 0.0f },
    { "latency_compensation", "Latency Compensation", 1.0f },
    { "phase_unwrap", "Phase Unwrap", 1.0f },
    { "phase_normalize", "Phase Normalize", 1.0f },
    { "magnitude_smoothing", "Magnitude Smoothing", 1.0f },
    { "precision_harmonics", "Precision Harmonics", 1.0f },
    { "link_enabled", "Link Enabled", 0.0f },
    { "link_pair_slot", "Link Pair Slot", 0.0f },
    { "link_role", "Link Role", 0.0f },
    { "output_mode", "Output Mode", 0.0f },
    { "reference_source", "Reference Source", 0.0f },
    { "measured_source", "Measured Source", 1.0f },
    { "generator_type", "Generator Type", 3.0f },
    { "generator_frequency", "Generator Frequency", 1000.0f },
    { "generator_level_db", "Generator Level", -18.0f },
    { "generator_sweep_seconds", "Sweep Seconds", 4.0f },
    { "analysis_averaging", "Analysis Averaging", 0.86f },
    { "freeze", "Freeze", 0.0f },
};

// Reads the value in the parameter's own units (a choice index, 0/1, hertz or decibels), not the
// normalised 0 to 1 value.
float rawValue (BrivolanAudioProcessor& processor, const char* id)
{
    return processor.getParameterTree().getRawParameterValue (id)->load();
}

void setRaw (BrivolanAudioProcessor& processor, const char* id, float raw)
{
    test_utils::setRawParameter (processor.getParameterTree(), id, raw);
}

// Two saved blocks compare equal only byte for byte, so an unchanged save is proof that a restore
// touched nothing.
juce::MemoryBlock saveState (BrivolanAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}
} // namespace

TEST (Parameters, TwentyOneInOrderWithNamesAndDefaults)
{
    BrivolanAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    // Asserted first so that the indexed loop below never reads past either list.
    ASSERT_EQ (parameters.size(), 21);

    for (int i = 0; i < 21; ++i)
    {
        const auto& expected = expectedParameters[i];
        // A parameter that is not a RangedAudioParameter gives null here, and the assert stops the
        // test before it is dereferenced.
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getParameterID(), expected.id) << i;
        EXPECT_EQ (parameter->getName (64), expected.name) << i;
        EXPECT_FLOAT_EQ (rawValue (processor, expected.id), expected.raw) << expected.id;
    }
}

TEST (Parameters, FloatRangesAndChoiceTexts)
{
    BrivolanAudioProcessor processor;
    auto& tree = processor.getParameterTree();

    struct RangeCase
    {
        const char* id;
        float start, end, interval, skew;
    };
    // An interval of 0 leaves the frequency continuous, and a skew below 1 gives the low end more
    // of the normalised range.
    const RangeCase ranges[] = {
        { "generator_frequency", 20.0f, 20000.0f, 0.0f, 0.22f },
        { "generator_level_db", -72.0f, 0.0f, 0.1f, 1.0f },
        { "generator_sweep_seconds", 0.25f, 20.0f, 0.01f, 0.4f },
        { "analysis_averaging", 0.2f, 0.995f, 0.001f, 0.55f },
    };

    for (const auto& c : ranges)
    {
        const auto& range = tree.getParameterRange (c.id);
        EXPECT_EQ (range.start, c.start) << c.id;
        EXPECT_EQ (range.end, c.end) << c.id;
        EXPECT_EQ (range.interval, c.interval) << c.id;
        EXPECT_EQ (range.skew, c.skew) << c.id;
        EXPECT_FALSE (range.symmetricSkew) << c.id;
    }

    // Used only for ids that are choice parameters, so the cast is expected to succeed.
    auto choicesOf = [&] (const char* id)
    { return dynamic_cast<juce::AudioParameterChoice*> (tree.getParameter (id))->choices; };
    EXPECT_EQ (choicesOf ("trace_focus"), traceDisplayNames());
    EXPECT_EQ (choicesOf ("trace_path"), juce::StringArray ({ "AU/VST3 Host", "AAX Generator", "AAX Recorder" }));
    EXPECT_EQ (choicesOf ("generator_type"), generatorTypeNames());
    // Index 8 is the last generator choice, which is why setChoiceParameterIndex later clamps 12
    // to 8.
    EXPECT_EQ (choicesOf ("generator_type")[8], "Two-Tone");
    EXPECT_EQ (choicesOf ("magnitude_smoothing"), juce::StringArray ({ "Off", "1/24 Oct", "1/12 Oct", "1/6 Oct" }));
    // Eight slots, read as "A" through "H" in the text cases below.
    EXPECT_EQ (choicesOf ("link_pair_slot").size(), 8);
    EXPECT_EQ (traceDisplayNames()[6], "Reverb Trace");
}

TEST (Parameters, EveryParameterReadsWithTheDecimalsItMeans)
{
    BrivolanAudioProcessor processor;
    auto& tree = processor.getParameterTree();

    struct TextCase
    {
        const char* id;
        float raw;
        const char* text;
    };
    // Each parameter at its range ends and values between. A frequency reads in whole hertz from
    // 100 up (the framework's 0-decimal text would give "103.922" and "1234.57"), and the round
    // trip through the skewed range lands beside the value set.
    const TextCase cases[] = {
        { "analysis_mode", 0.0f, "Static" },
        { "analysis_mode", 3.0f, "Stereo" },
        { "reality_check_mode", 0.0f, "EQ" },
        { "reality_check_mode", 3.0f, "Harmonic" },
        { "trace_focus", 0.0f, "Comp Trace" },
        { "trace_focus", 6.0f, "Reverb Trace" },
        { "trace_path", 0.0f, "AU/VST3 Host" },
        { "trace_path", 2.0f, "AAX Recorder" },
        { "latency_compensation", 0.0f, "Off" },
        { "latency_compensation", 1.0f, "On" },
        { "phase_unwrap", 1.0f, "On" },
        { "phase_normalize", 0.0f, "Off" },
        { "magnitude_smoothing", 0.0f, "Off" },
        { "magnitude_smoothing", 3.0f, "1/6 Oct" },
        { "precision_harmonics", 1.0f, "On" },
        { "link_enabled", 0.0f, "Off" },
        { "link_pair_slot", 0.0f, "A" },
        { "link_pair_slot", 7.0f, "H" },
        { "link_role", 1.0f, "Downstream" },
        { "output_mode", 0.0f, "Pass Through" },
        { "output_mode", 1.0f, "Generator" },
        { "reference_source", 2.0f, "Sidechain" },
        { "measured_source", 0.0f, "Internal" },
        { "generator_type", 0.0f, "Off" },
        { "generator_type", 8.0f, "Two-Tone" },
        { "generator_frequency", 20.0f, "20.0" },
        { "generator_frequency", 47.0f, "47.0" },
        { "generator_frequency", 99.5f, "99.5" },
        { "generator_frequency", 104.0f, "104" },
        { "generator_frequency", 1000.0f, "1000" },
        { "generator_frequency", 1234.57f, "1235" },
        { "generator_frequency", 20000.0f, "20000" },
        { "generator_level_db", -72.0f, "-72.0" },
        { "generator_level_db", -18.0f, "-18.0" },
        { "generator_level_db", -0.3f, "-0.3" },
        { "generator_level_db", 0.0f, "0.0" },
        { "generator_sweep_seconds", 0.25f, "0.25" },
        { "generator_sweep_seconds", 4.0f, "4.00" },
        { "generator_sweep_seconds", 12.34f, "12.34" },
        { "generator_sweep_seconds", 20.0f, "20.00" },
        { "analysis_averaging", 0.2f, "0.200" },
        { "analysis_averaging", 0.86f, "0.860" },
        { "analysis_averaging", 0.995f, "0.995" },
        { "freeze", 1.0f, "On" },
    };

    for (const auto& c : cases)
    {
        auto* parameter = tree.getParameter (c.id);
        ASSERT_NE (parameter, nullptr) << c.id;
        // Setting through convertTo0to1 sends the value through the range's skew and snapping. For
        // example, 1234.57 Hz comes back beside the value set and reads "1235".
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (c.raw));
        EXPECT_EQ (parameter->getCurrentValueAsText(), c.text) << c.id << " at " << c.raw;
    }

    // analysis_averaging is a plain ratio, so its label is empty.
    const std::pair<const char*, const char*> units[] = { { "generator_frequency", "Hz" }, { "generator_level_db", "dB" }, { "generator_sweep_seconds", "s" }, { "analysis_averaging", "" } };
    for (const auto& [id, unit] : units)
        EXPECT_EQ (tree.getParameter (id)->getLabel(), unit) << id;

    // The text itself: a step's decimals, whole numbers for a step of 1, no sign on a zero.
    const std::tuple<float, float, const char*> texts[] = {
        { 7.0f, 1.0f, "7" },
        { 1234.4f, 1.0f, "1234" },
        { -2.5f, 1.0f, "-3" }, // half away from zero
        { -0.4f, 1.0f, "0" },
        { -0.04f, 0.1f, "0.0" },
        { 1000.0001831f, 0.0f, "1000" },
        { 99.97f, 0.0f, "100" },
        { -99.97f, 0.0f, "-100" },
    };
    // The step decides the decimals: a step of 1 gives whole numbers rounded half away from zero
    // (-2.5 gives "-3"), and a zero result drops its sign (-0.4 gives "0", -0.04 at step 0.1 gives
    // "0.0"). A step of 0 reads as a whole number (99.97 gives "100").
    for (const auto& [value, step, text] : texts)
        EXPECT_EQ (parameterValueText (value, step), text) << value << " step " << step;
}

TEST (Parameters, AccessorsReadRawValuesAndToleranceUnknownIds)
{
    BrivolanAudioProcessor processor;
    EXPECT_TRUE (processor.getBoolParameter ("latency_compensation"));
    // An unknown id reads as false and, below, as index 0, rather than failing.
    EXPECT_FALSE (processor.getBoolParameter ("no_such_parameter"));
    EXPECT_EQ (processor.getChoiceIndex ("generator_type"), 3);
    EXPECT_EQ (processor.getChoiceIndex ("no_such_parameter"), 0);
    // getChoiceIndex also reads a float parameter, giving its value as an integer: 1000.
    EXPECT_EQ (processor.getChoiceIndex ("generator_frequency"), 1000);

    // Out-of-range indexes clamp to the choice list's ends: 12 becomes 8 and -3 becomes 0.
    processor.setChoiceParameterIndex ("generator_type", 12);
    EXPECT_EQ (processor.getChoiceIndex ("generator_type"), 8);
    processor.setChoiceParameterIndex ("generator_type", -3);
    EXPECT_EQ (processor.getChoiceIndex ("generator_type"), 0);
    processor.setChoiceParameterIndex ("no_such_parameter", 2); // nothing happens

    setRaw (processor, "reality_check_mode", 2.0f);
    EXPECT_EQ (processor.getRealityCheckMode(), 2);
}

TEST (Parameters, RoundingAndLimits)
{
    // Rounds half away from zero, then clamps to 0..3. So 2.5 gives 3, 7 gives 3, and -0.6 rounds
    // to -1, which clamps to 0.
    const std::pair<float, int> realityCases[] = { { 3.4f, 3 }, { -0.6f, 0 }, { 2.5f, 3 }, { 7.0f, 3 }, { 0.49f, 0 } };
    for (const auto& [raw, expected] : realityCases)
        EXPECT_EQ (limitRealityCheckMode (raw), expected) << raw;

    EXPECT_EQ (roundedChoice (-1.5f), -2); // half away from zero, not to even

    // Indexes 0 to 6 map to their focus, and anything outside, negative or large, falls back to
    // traceFocusComp.
    const std::pair<int, TraceFocus> focusCases[] = {
        { 0, traceFocusComp }, { 1, traceFocusEq }, { 6, traceFocusReverb }, { 7, traceFocusComp }, { -1, traceFocusComp }, { 100, traceFocusComp }
    };
    for (const auto& [value, expected] : focusCases)
        EXPECT_EQ (toTraceFocus (value), expected) << value;
}

TEST (SavedState, RoundTripsIntoASecondInstance)
{
    BrivolanAudioProcessor source;
    setRaw (source, "trace_focus", 5.0f);
    setRaw (source, "generator_frequency", 250.0f);
    setRaw (source, "freeze", 1.0f);
    setRaw (source, "link_pair_slot", 6.0f);
    // Saved with four values away from their defaults, so a restore that silently used defaults
    // would fail.
    const auto state = saveState (source);

    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PARAMETERS"));

    BrivolanAudioProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());

    for (const auto& expected : expectedParameters)
        EXPECT_FLOAT_EQ (rawValue (restored, expected.id), rawValue (source, expected.id)) << expected.id;

    // Re-saving the restored instance must reproduce the same bytes, not just the same values.
    EXPECT_EQ (saveState (restored), state);
}

TEST (SavedState, FreshInstanceRestoresToDefaults)
{
    BrivolanAudioProcessor source;
    const auto state = saveState (source);

    BrivolanAudioProcessor restored;
    // The restored instance starts off its default, so the check shows that the restore overwrote
    // it with -18.
    setRaw (restored, "generator_level_db", -40.0f);
    restored.setStateInformation (state.getData(), (int) state.getSize());

    for (const auto& expected : expectedParameters)
        EXPECT_FLOAT_EQ (rawValue (restored, expected.id), expected.raw) << expected.id;
}

TEST (SavedState, GarbageEmptyAndForeignBlocksChangeNothing)
{
    juce::XmlElement foreign ("SOMETHING_ELSE");
    foreign.setAttribute ("trace_focus", 4);
    juce::MemoryBlock foreignBlock;
    // Well-formed binary XML, but under a root tag the processor does not read.
    juce::AudioProcessor::copyXmlToBinary (foreign, foreignBlock);

    juce::MemoryBlock garbage;
    for (int i = 0; i < 512; ++i)
        garbage.append (&i, 1);
    garbage[0] = 'V';
    garbage[1] = 'C';
    garbage[2] = '2';
    garbage[3] = '!'; // the binary XML magic, with junk after

    juce::MemoryBlock truncated;
    {
        BrivolanAudioProcessor other;
        setRaw (other, "trace_focus", 3.0f);
        other.getStateInformation (truncated);
        // Halving the saved block cuts its XML off partway through.
        truncated.setSize (truncated.getSize() / 2);
    }

    BrivolanAudioProcessor processor;
    setRaw (processor, "generator_type", 6.0f);
    const auto before = saveState (processor);

    // Each block must leave the saved state byte-identical to before.
    for (const auto* block : { &foreignBlock, &garbage, &truncated })
    {
        processor.setStateInformation (block->getData(), (int) block->getSize());
        EXPECT_EQ (saveState (processor), before);
    }

    // Nothing known, or not read at all: too deep.
    const juce::StringArray withoutKnownParameters { "<PARAMETERS/>",
        "<PARAMETERS>",
        "<PARAMETERS><PARAM id=\"other\" value=\"1\"/></PARAMETERS>",
        "<OTHER><PARAM id=\"generator_type\" value=\"2\"/></OTHER>",
        "<PARAMETERS>" + juce::String::repeatedString ("<a>", 20) + juce::String::repeatedString ("</a>", 20) + "<PARAM id=\"generator_type\" value=\"2\"/></PARAMETERS>" };

    for (const auto& text : withoutKnownParameters)
    {
        const auto block = test_utils::binaryXml (text);
        processor.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (saveState (processor), before) << text.substring (0, 80);
    }

    // A null pointer or a negative size is ignored rather than read.
    processor.setStateInformation (nullptr, 0);
    processor.setStateInformation (garbage.getData(), -5);
    EXPECT_EQ (saveState (processor), before);
}

TEST (SavedState, KnownValuesAreClampedAndEverythingElseIsDropped)
{
    struct Case
    {
        const char* id;
        const char* saved;
        float expected; // raw value afterwards
    };
    // Finite values out of range clamp to the range's ends: 1e9 Hz gives 20000, and 7.6 rounds to
    // 8, which clamps to analysis_mode's highest index, 3. Text that is not a finite number
    // ("nan", "abc", empty, "inf") keeps the value set beforehand.
    const Case cases[] = {
        { "freeze", "-0.5", 0.0f },
        { "latency_compensation", "7", 1.0f },
        { "analysis_mode", "7.6", 3.0f },
        { "link_pair_slot", "5", 5.0f },
        { "generator_frequency", "1e9", 20000.0f },
        { "generator_level_db", "-1e9", -72.0f },
        { "generator_sweep_seconds", "12.5", 12.5f },
        { "analysis_averaging", "nan", 0.5f }, // kept as it was
        { "trace_focus", "abc", 2.0f },
        { "generator_type", "", 6.0f },
        { "reality_check_mode", "inf", 1.0f },
    };

    BrivolanAudioProcessor processor;
    // These presets differ from the defaults, so a value that is kept can be told apart from one
    // reset to its default.
    for (const auto& [id, value] : { std::pair { "analysis_averaging", 0.5f }, { "trace_focus", 2.0f }, { "generator_type", 6.0f }, { "reality_check_mode", 1.0f } })
        setRaw (processor, id, value);

    // The document also carries a PARAM nested inside another element, an unknown id and an extra
    // note attribute on every PARAM. The re-save below must show none of them.
    juce::String children ("<JUNK><PARAM id=\"freeze\" value=\"1\"/></JUNK><PARAM id=\"mystery\" value=\"1\"/>");
    for (const auto& c : cases)
        children << "<PARAM id=\"" << c.id << "\" value=\"" << c.saved << "\" note=\"x\"/>";

    // The root's version attribute is extra as well and must not survive the re-save.
    const auto state = test_utils::binaryXml ("<PARAMETERS version=\"9\">" + children + "</PARAMETERS>");
    processor.setStateInformation (state.getData(), (int) state.getSize());

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (rawValue (processor, c.id), c.expected) << c.id << " = " << c.saved;

    // Saved again, the state holds the 21 parameters with their id and value and nothing else.
    const auto saved = saveState (processor);
    auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumAttributes(), 0);
    // Exactly one PARAM per parameter, each with only its id and value attributes.
    EXPECT_EQ (xml->getNumChildElements(), parameterCount);
    for (auto* child : xml->getChildIterator())
        EXPECT_TRUE (child->hasTagName ("PARAM") && child->getNumAttributes() == 2) << child->toString();
}
} // namespace plugin_parameters_test
