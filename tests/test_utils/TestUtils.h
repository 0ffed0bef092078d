#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <vector>

namespace test_utils
{
/** The temporary folder that HOME points at for this test run. */
juce::File testHome();

/** The fixture target's builds: its models behind the bus layouts and latency real plug-ins have. */
enum class FixtureBuild
{
    stereo,
    monoSidechain, // mono in and out, a mono side-chain input that is off by default
    monoToStereo,
    latent // stereo, every model 480 samples late, reported as its latency
};

/** The built plug-in bundles. */
juce::File brivolanBundle();
juce::File fixtureBundle (FixtureBuild build = FixtureBuild::stereo);

juce::AudioBuffer<float> makeSine (int channels, int samples, double sampleRate, double frequency, float amplitude);
juce::AudioBuffer<float> makeNoise (int channels, int samples, juce::int64 seed, float amplitude);

/** The framework's binary XML block (as copyXmlToBinary writes it) around any text, malformed text too. */
juce::MemoryBlock binaryXml (const juce::String& text);

/** The property names of a JSON object, in their order; empty for anything else. */
juce::StringArray keysOf (const juce::var& object);

/** The entries of a JSON array as texts; empty for anything else. */
juce::StringArray textsOf (const juce::var& array);

/** The items of a JSON array as numbers, in order; empty for anything else. */
std::vector<double> numbersOf (const juce::var& array);

/**
    The JSON in `file`, read through the open file to its end (void when absent or not JSON).
    Reading through juce::File would size the read by the path: a file the plug-in replaces by
    a shorter one between the open and the read would come back cut short.
*/
juce::var readJsonFile (const juce::File& file);
} // namespace test_utils
