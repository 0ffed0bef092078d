// Loads the built Brivolan.vst3 through JUCE's VST3 hosting, as a DAW would.
#include "HostedBrivolan.h"
#include "test_utils/Waiting.h"

namespace plugin_hosting_test
{
namespace
{
// Fills a fresh block through getStateInformation, giving the bytes a host would save for this
// instance and later hand back to setStateInformation.
juce::MemoryBlock stateOf (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock block;
    plugin.getStateInformation (block);
    return block;
}
} // namespace

// Checks the description the VST3 format reads from the built bundle, with no audio run; describe
// returns a Result whose failure stops the test before any field is read.
TEST (HostedBrivolan, FactoryIdentity)
{
    PluginHost host;
    juce::PluginDescription description;
    ASSERT_TRUE (host.describe (test_utils::brivolanBundle(), description).wasOk());

    EXPECT_EQ (description.name, "Brivolan");
    EXPECT_EQ (description.manufacturerName, "Tovrel Audio");
    EXPECT_EQ (description.version, "1.1.0");
    EXPECT_EQ (description.category, "Fx|Fx|Analyzer");
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_FALSE (description.isInstrument);
}

TEST (HostedBrivolan, Buses)
{
    auto plugin = loadBrivolan();
    ASSERT_NE (plugin, nullptr);
    // Two input buses, the main input and the reference, and one output bus.
    ASSERT_EQ (plugin->getBusCount (true), 2);
    ASSERT_EQ (plugin->getBusCount (false), 1);

    auto* input = plugin->getBus (true, 0);
    auto* reference = plugin->getBus (true, 1);
    auto* output = plugin->getBus (false, 0);

    EXPECT_EQ (input->getName(), "Input");
    EXPECT_TRUE (input->isEnabled());
    EXPECT_EQ (input->getCurrentLayout(), juce::AudioChannelSet::stereo());

    EXPECT_EQ (output->getName(), "Output");
    EXPECT_TRUE (output->isEnabled());
    EXPECT_EQ (output->getCurrentLayout(), juce::AudioChannelSet::stereo());

    EXPECT_EQ (reference->getName(), "Reference");
    // The reference bus starts disabled, yet remembers stereo as its last enabled layout, so a
    // host that switches it on gets a stereo side input.
    EXPECT_FALSE (reference->isEnabled());
    EXPECT_EQ (reference->getLastEnabledLayout(), juce::AudioChannelSet::stereo());
}

TEST (HostedBrivolan, ParametersInOrderWithDefaults)
{
    auto plugin = loadBrivolan();
    ASSERT_NE (plugin, nullptr);
    const auto& parameters = plugin->getParameters();

    // JUCE's VST3 wrapper adds its own bypass after the plug-in's 21.
    ASSERT_EQ (parameters.size(), 22);
    EXPECT_EQ (parameters[21]->getName (64), "Bypass");

    // Names and default texts in host order, so index i here is parameters[i]; Trace Focus is
    // index 2, Generator Frequency 16 and Generator Level 17.
    const std::pair<const char*, const char*> expected[] = {
        { "Analysis Mode", "Static" },
        { "Reality Check", "EQ" },
        { "Trace Focus", "Comp Trace" },
        { "Trace Path", "AU/VST3 Host" },
        { "Latency Compensation", "On" },
        { "Phase Unwrap", "On" },
        { "Phase Normalize", "On" },
        { "Magnitude Smoothing", "1/24 Oct" },
        { "Precision Harmonics", "On" },
        { "Link Enabled", "Off" },
        { "Link Pair Slot", "A" },
        { "Link Role", "Upstream" },
        { "Output Mode", "Pass Through" },
        { "Reference Source", "Internal" },
        { "Measured Source", "Main Input" },
        { "Generator Type", "Log Sweep" },
        { "Generator Frequency", "1000" },
        { "Generator Level", "-18.0" },
        { "Sweep Seconds", "4.00" },
        { "Analysis Averaging", "0.860" },
        { "Freeze", "Off" },
    };

    for (int i = 0; i < 21; ++i)
    {
        EXPECT_EQ (parameters[i]->getName (64), expected[i].first) << i;
        if (expected[i].second != nullptr)
        {
            EXPECT_EQ (parameters[i]->getCurrentValueAsText(), expected[i].second) << i;
        }
    }

    // Generator Frequency is also read back as a number, so its value holds within 0.01 Hz as well
    // as matching the text.
    EXPECT_NEAR (parameters[16]->getCurrentValueAsText().getFloatValue(), 1000.0f, 0.01f);
}

TEST (HostedBrivolan, StateMovesBetweenInstancesAndBadBlocksChangeNothing)
{
    auto first = loadBrivolan();
    auto second = loadBrivolan();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    // A normalised 5/6 on Trace Focus selects the choice whose text is "Saturation Trace", as
    // checked below; Generator Level gets a normalised 0.25.
    first->getParameters()[2]->setValueNotifyingHost (5.0f / 6.0f); // Saturation Trace
    first->getParameters()[17]->setValueNotifyingHost (0.25f);
    const auto state = stateOf (*first);

    second->setStateInformation (state.getData(), (int) state.getSize());
    // Every parameter value of the second instance must equal the first's, not just the two that
    // were changed.
    EXPECT_EQ (parameterValuesOf (*second), parameterValuesOf (*first));
    EXPECT_EQ (second->getParameters()[2]->getCurrentValueAsText(), "Saturation Trace");

    const auto before = parameterValuesOf (*second);
    // Three bad blocks: 30 bytes of plain text, an empty block, and valid JUCE binary XML whose
    // root tag belongs to some other plug-in.
    juce::MemoryBlock garbage ("not a state at all, just bytes", 30);
    juce::MemoryBlock empty;
    juce::MemoryBlock foreign;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("OTHER_PLUGIN"), foreign);

    // Each block goes to the same instance in turn, and after every one its values must still
    // equal those saved before the first.
    for (const auto* block : { &garbage, &empty, &foreign })
    {
        second->setStateInformation (block->getData(), (int) block->getSize());
        EXPECT_EQ (parameterValuesOf (*second), before);
    }
}

TEST (HostedBrivolan, FiniteOutputAtEveryRateAndBlockSize)
{
    const auto report = runHostCheck (test_utils::brivolanBundle());
    // On failure the report's lines are joined into the message, so the failing rate and block
    // size show in the output.
    EXPECT_TRUE (report.passed) << report.lines.joinIntoString ("\n");
}

TEST (HostedFixture, ReportsItsDelayAsLatency)
{
    PluginHost host;
    juce::String error;
    auto fixture = host.load (test_utils::fixtureBundle(), 48000.0, 256, error);
    ASSERT_NE (fixture, nullptr) << error;
    EXPECT_EQ (fixture->getName(), "Fixture Target");

    auto& parameters = fixture->getParameters();
    parameters[0]->setValueNotifyingHost (parameters[0]->getValueForText ("Gain Delay"));
    // Gain is normalised over -48..24 dB, so -6 dB is (−6 + 48) / 72 = 42 / 72 ≈ 0.583.
    parameters[1]->setValueNotifyingHost ((-6.0f + 48.0f) / 72.0f); // -6 dB on -48..24
    parameters[2]->setValueNotifyingHost (48.0f / 48000.0f); // 48 samples
    // Prepared only after the parameters are set, so the model and its delay are in place before
    // audio runs.
    fixture->prepareToPlay (48000.0, 256);

    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    // A unit impulse on the left channel's first sample.
    buffer.setSample (0, 0, 1.0f);
    juce::MidiBuffer midi;
    fixture->processBlock (buffer, midi);

    // The latency change reaches the host asynchronously, as in a DAW.
    test_utils::waitWhileMessagesRun ([&fixture]
        { return fixture->getLatencySamples() == 48; },
        30000);
    EXPECT_EQ (fixture->getLatencySamples(), 48);
    // The impulse comes out 48 samples late, scaled by 10^(−6/20) ≈ 0.501187, and sample 0 is left
    // silent.
    EXPECT_NEAR (buffer.getSample (0, 48), 0.501187f, 1.0e-4f);
    EXPECT_EQ (buffer.getSample (0, 0), 0.0f);
}
} // namespace plugin_hosting_test
