/*
 * Checks a VST3 bundle the way a host would use it: it prints the identity, buses and parameters,
 * then processes noise at every pairing of four sample rates and five block sizes, failing on any
 * non-finite output sample. PluginHost describes a bundle by refusing it through checkPluginBinary
 * first and scanning it only after that; load then builds an instance from the description.
 * runHostCheck arms a StallWatch before each call into the plug-in and idles it afterwards. During
 * processing, runBlocks advances a BlockCounter after each prepare, block and release, and the
 * watch reads that counter as progress.
 */
#include "HostCheck.h"

#include "ModuleSteps.h"
#include "StallWatch.h"
#include "processor/hosting/PluginBundleCheck.h"

PluginHost::PluginHost()
{
    // The format manager takes ownership of the format object.
    formats.addFormat (new juce::VST3PluginFormat());
}

juce::Result PluginHost::describe (const juce::File& bundle, juce::PluginDescription& description)
{
    if (! bundle.exists())
        return juce::Result::fail ("No plug-in at " + bundle.getFullPathName());

    // Refused as the trace path refuses it, before the framework opens anything: a pipe would
    // hold the check for ever, a cut-short library would kill it.
    auto reason = checkPluginBinary (bundle);
    juce::OwnedArray<juce::PluginDescription> found;

    // The scan runs only when the binary check raised no reason, so a refused bundle is never
    // opened by the framework.
    if (reason.isEmpty())
        for (auto* format : formats.getFormats())
            format->findAllTypesForFile (found, bundle.getFullPathName());

    if (found.isEmpty())
    {
        // A bundle that passed the binary check but yielded no class gets its reason here. If that
        // reason is also empty, the text ends after the first sentence.
        if (reason.isEmpty())
            reason = explainUnloadableBundle (bundle);

        return juce::Result::fail ("No VST3 plug-in class in " + bundle.getFullPathName()
                                   + (reason.isNotEmpty() ? "\nThe bundle could not be loaded: " + reason + "." : juce::String()));
    }

    // Only the first class found is used, so a bundle with several classes is checked as its
    // first.
    description = *found.getFirst();
    return juce::Result::ok();
}

std::unique_ptr<juce::AudioPluginInstance> PluginHost::load (const juce::File& bundle, double sampleRate, int blockSize, juce::String& error)
{
    juce::PluginDescription description;
    const auto described = describe (bundle, description);

    if (described.failed())
    {
        error = described.getErrorMessage();
        return nullptr;
    }

    // load repeats the full describe step each time it is called, binary check included.
    return formats.createPluginInstance (description, sampleRate, blockSize, error);
}

bool isFinite (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const auto* samples = buffer.getReadPointer (channel);

        // Only the first numSamples of each channel are checked, on every channel of the buffer,
        // inputs included.
        for (int i = 0; i < numSamples; ++i)
            if (! std::isfinite (samples[i]))
                return false;
    }

    return true;
}

namespace
{
juce::String describeBus (const juce::AudioProcessor::Bus& bus)
{
    return bus.getName() + " " + bus.getCurrentLayout().getDescription() + (bus.isEnabled() ? " on" : " off");
}

bool runBlocks (juce::AudioPluginInstance& plugin, double rate, int blockSize, BlockCounter& steps)
{
    // The rate and block size are set before prepareToPlay, as a host does. Each return from the
    // plug-in advances steps so that the watch sees progress.
    plugin.setRateAndBufferSizeDetails (rate, blockSize);
    plugin.prepareToPlay (rate, blockSize);
    steps.blockEnded();

    // The buffer is sized to the larger of the input and output channel counts because processing
    // happens in place.
    juce::AudioBuffer<float> buffer (juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), blockSize);
    juce::MidiBuffer midi;
    // The fixed seed feeds the same noise on every run, with values within [-0.25, 0.25).
    juce::Random random (42);
    auto ok = true;

    // At most eight blocks run. The loop stops at the first non-finite output, but
    // releaseResources is still called below.
    for (int block = 0; block < 8 && ok; ++block)
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (channel, i, random.nextFloat() * 0.5f - 0.25f);

        plugin.processBlock (buffer, midi);
        steps.blockEnded();
        ok = isFinite (buffer, blockSize);
    }

    plugin.releaseResources();
    steps.blockEnded();
    return ok;
}
} // namespace

HostCheckReport runHostCheck (const juce::File& bundle, double stallSeconds)
{
    HostCheckReport report;
    PluginHost host;
    juce::PluginDescription description;

    // Every call into the plug-in is watched, its loading as much as its blocks.
    StallWatch watch (stallSeconds);
    const auto watchCall = [&watch] (const juce::String& call)
    { watch.watchCall ("the plug-in", call, "the check is stopped"); };

    ModuleSteps steps;
    // The module's steps are watched through the same watchCall, so a stall while the bundle is
    // being taken is caught too.
    steps.take (bundle, watchCall);
    watchCall ("being described (its component made and asked for its buses)");
    const auto described = host.describe (bundle, description);
    watch.idle();

    if (described.failed())
    {
        report.lines.add (described.getErrorMessage());
        return report;
    }

    report.lines.add ("Plug-in: " + description.name + " by " + description.manufacturerName + ", version " + description.version);
    report.lines.add ("Category: " + description.category);

    juce::String error;
    watchCall ("being made as an instance");
    // 48000 Hz and 512 samples are only the instance's starting settings; runBlocks sets each
    // pairing's own values.
    auto plugin = host.load (bundle, 48000.0, 512, error);
    watch.idle();

    if (plugin == nullptr)
    {
        report.lines.add ("Load failed: " + error);
        return report;
    }

    watchCall ("telling its buses and parameters");

    for (auto isInput : { true, false })
        for (int i = 0; i < plugin->getBusCount (isInput); ++i)
            report.lines.add (juce::String (isInput ? "Input bus: " : "Output bus: ") + describeBus (*plugin->getBus (isInput, i)));

    const auto& parameters = plugin->getParameters();
    report.lines.add ("Parameters: " + juce::String (parameters.size()));

    for (auto* parameter : parameters)
        report.lines.add ("  " + parameter->getName (64) + " = " + parameter->getCurrentValueAsText());

    // The check counts as passed once the instance loads. Any non-finite pairing clears this, and
    // a failed describe or load leaves it false.
    report.passed = true;
    BlockCounter blocksEnded;
    std::atomic<double> rateNow { 0.0 };
    std::atomic<int> blockNow { 0 };
    // From here the watch judges a stall by whether the block count stops moving. The message
    // reports the rate and block size last stored.
    watch.watch (
        "plug-in", [&blocksEnded]
        { return blocksEnded.count(); },
        [&rateNow, &blockNow]
        { return "in blocks of " + juce::String (blockNow.load()) + " samples at " + juce::String (rateNow.load()) + " Hz; the check is stopped"; });

    // There are twenty pairings, each prepared and released afresh. A failure at one pairing does
    // not skip the rest.
    for (auto rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        for (auto blockSize : { 1, 17, 64, 512, 4096 })
        {
            rateNow = rate;
            blockNow = blockSize;

            if (! runBlocks (*plugin, rate, blockSize, blocksEnded))
            {
                report.lines.add ("Non-finite output at " + juce::String (rate) + " Hz, block " + juce::String (blockSize));
                report.passed = false;
            }
        }
    }

    watch.idle();
    report.lines.add (report.passed ? "Processing: finite output at every rate and block size" : "Processing: FAILED");
    return report;
}
