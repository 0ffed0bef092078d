#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace test_utils
{
/** One parameter of a fake plug-in: what it shows, and whether its own text parser accepts typed text. */
struct FakeParameterSpec
{
    juce::String name;
    juce::String label;
    float value = 0.0f;
    std::function<juce::String (float)> display; // the value as a number with 3 decimals when unset
    int numSteps = juce::AudioProcessor::getDefaultNumParameterSteps();
    bool isBoolean = false;
    bool isMeta = false;
    bool isAutomatable = true;
    juce::AudioProcessorParameter::Category category = juce::AudioProcessorParameter::genericParameter;
    bool parsesOwnText = false; // when set, typed text is read as a percentage
};

/** Parameter of a FakePluginInstance; counts the display texts it is asked for. */
class FakeParameter : public juce::AudioPluginInstance::HostedParameter
{
public:
    FakeParameter (FakeParameterSpec specToUse, int indexToUse)
        : spec (std::move (specToUse)), index (indexToUse), value (spec.value) {}

    float getValue() const override { return value; }
    void setValue (float newValue) override { value = newValue; }
    float getDefaultValue() const override { return spec.value; }
    juce::String getName (int maximumLength) const override { return spec.name.substring (0, maximumLength); }
    juce::String getLabel() const override { return spec.label; }
    int getNumSteps() const override { return spec.numSteps; }
    bool isBoolean() const override { return spec.isBoolean; }
    bool isMetaParameter() const override { return spec.isMeta; }
    bool isAutomatable() const override { return spec.isAutomatable; }
    Category getCategory() const override { return spec.category; }
    juce::String getParameterID() const override { return "p" + juce::String (index); }

    juce::String getText (float normalised, int maximumLength) const override
    {
        ++textRequests;
        const auto text = spec.display != nullptr ? spec.display (normalised) : juce::String (normalised, 3);
        return text.substring (0, maximumLength);
    }

    float getValueForText (const juce::String& text) const override
    {
        return spec.parsesOwnText ? text.getFloatValue() / 100.0f : -1.0f;
    }

    mutable std::atomic<int> textRequests { 0 };

private:
    FakeParameterSpec spec;
    int index;
    std::atomic<float> value;
};

/** What happened to fake instances, kept outside them so it outlives them. */
struct FakePluginLog
{
    std::atomic<int> blocksRendered { 0 };
    std::atomic<int> prepareCalls { 0 };
    std::atomic<int> releaseCalls { 0 };
    std::atomic<double> preparedRate { 0.0 };
    std::atomic<int> preparedBlockSize { 0 };
    std::atomic<int> instancesAlive { 0 };
    std::atomic<int> deletedWhileActive { 0 }; // prepared, not released since, and deleted
    std::atomic<int> largestBlock { 0 };
    std::atomic<int> resets { 0 }; // reset(): what a host calls to have it forget what it played

    /** Render behaviour for tests that look at signals and costs (set before rendering starts). */
    bool spinWhileRendering = true; // long enough to catch a careless hand-over
    float gain = 0.5f; // what the plug-in does to its input
    std::function<void (const juce::AudioBuffer<float>&)> onRender; // sees the input of each render

    /** A render that overlapped releasing or deleting an instance. */
    std::atomic<int> overlaps { 0 };
};

/**
    An in-process plug-in that can be installed as plug-in A or B. Its main output is its
    main input times the log's gain; any other channel it leaves as it found it. With the
    default stereo buses it takes mono or stereo main buses; with buses of its own it takes
    only its own main layouts (a side-chain may be on or off).
    Each render takes a little while, and releasing or deleting watches for a render
    in progress, so a hand-over that is not serialised shows up as an overlap.
*/
class FakePluginInstance : public juce::AudioPluginInstance
{
public:
    using AudioProcessor::BusesProperties; // tests describe a fake's buses with it

    static BusesProperties stereoBuses()
    {
        return BusesProperties()
            .withInput ("Input", juce::AudioChannelSet::stereo(), true)
            .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
    }

    FakePluginInstance (juce::String nameToUse,
        juce::String makerToUse,
        std::vector<FakeParameterSpec> specs = {},
        std::shared_ptr<FakePluginLog> logToUse = std::make_shared<FakePluginLog>(),
        bool hasOwnEditor = false,
        const BusesProperties& buses = stereoBuses())
        : AudioPluginInstance (buses)
        , ownMainLayouts (! (buses.inputLayouts.size() == 1 && buses.outputLayouts.size() == 1
                             && buses.inputLayouts[0].defaultLayout == juce::AudioChannelSet::stereo()
                             && buses.outputLayouts[0].defaultLayout == juce::AudioChannelSet::stereo()))
        , name (std::move (nameToUse))
        , maker (std::move (makerToUse))
        , log (std::move (logToUse))
        , ownEditor (hasOwnEditor)
    {
        for (size_t i = 0; i < specs.size(); ++i)
            addHostedParameter (std::make_unique<FakeParameter> (specs[i], (int) i));

        ++log->instancesAlive;
    }

    ~FakePluginInstance() override
    {
        retiring = true;
        watchForRender();

        if (active)
            ++log->deletedWhileActive;

        --log->instancesAlive;
    }

    FakeParameter& parameter (int index) { return *static_cast<FakeParameter*> (getParameters()[index]); }
    std::shared_ptr<FakePluginLog> getLog() const { return log; }

    void fillInPluginDescription (juce::PluginDescription& description) const override
    {
        description.name = name;
        description.descriptiveName = name;
        description.manufacturerName = maker;
        description.pluginFormatName = "VST3";
        description.category = "Fx";
        description.fileOrIdentifier = "/fake/" + name + ".vst3";
        description.uniqueId = description.deprecatedUid = name.hashCode();
        description.numInputChannels = description.numOutputChannels = 2;
    }

    const juce::String getName() const override { return name; }

    void prepareToPlay (double sampleRate, int samplesPerBlock) override
    {
        ++log->prepareCalls;
        active = true;
        log->preparedRate = sampleRate;
        log->preparedBlockSize = samplesPerBlock;
    }

    void releaseResources() override
    {
        ++log->releaseCalls;
        active = false;
        watchForRender();
    }

    void reset() override { ++log->resets; }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        rendering = true;

        if (retiring)
            ++log->overlaps;

        // Long enough for a careless hand-over to catch a render in progress.
        if (log->spinWhileRendering)
        {
            const auto until = juce::Time::getHighResolutionTicks() + juce::Time::secondsToHighResolutionTicks (20.0e-6);
            while (juce::Time::getHighResolutionTicks() < until)
            {
            }
        }

        if (log->onRender)
            log->onRender (buffer);

        applyGainToMainBuses (buffer);
        log->largestBlock = juce::jmax (log->largestBlock.load(), buffer.getNumSamples());
        ++log->blocksRendered;
        rendering = false;
    }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        if (ownMainLayouts)
            return layouts.getMainInputChannelSet() == getBus (true, 0)->getDefaultLayout()
                   && layouts.getMainOutputChannelSet() == getBus (false, 0)->getDefaultLayout();

        const auto set = layouts.getMainOutputChannelSet();
        return set == layouts.getMainInputChannelSet() && (set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo());
    }

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return ownEditor ? new juce::GenericAudioProcessorEditor (*this) : nullptr; }
    bool hasEditor() const override { return ownEditor; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    void applyGainToMainBuses (juce::AudioBuffer<float>& buffer) const
    {
        const auto inputs = getMainBusNumInputChannels();

        // From the last channel down, so each input channel is read before its own output overwrites it.
        for (int channel = getMainBusNumOutputChannels() - 1; channel >= 0 && inputs > 0; --channel)
        {
            const auto from = juce::jmin (channel, inputs - 1);

            if (from == channel)
                buffer.applyGain (channel, 0, buffer.getNumSamples(), log->gain);
            else
                buffer.copyFrom (channel, 0, buffer.getReadPointer (from), buffer.getNumSamples(), log->gain);
        }
    }

    void watchForRender()
    {
        const auto until = juce::Time::getHighResolutionTicks() + juce::Time::secondsToHighResolutionTicks (100.0e-6);

        while (juce::Time::getHighResolutionTicks() < until)
            if (rendering)
                ++log->overlaps;
    }

    bool ownMainLayouts; // made with buses other than the default stereo ones
    juce::String name, maker;
    std::shared_ptr<FakePluginLog> log;
    bool ownEditor;
    std::atomic<bool> rendering { false };
    std::atomic<bool> retiring { false };
    std::atomic<bool> active { false }; // prepared and not released since

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FakePluginInstance)
};
} // namespace test_utils
