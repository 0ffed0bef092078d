/*
 * Shared test helpers: paths to the built bundles, generated test signals, a binary XML wrapper,
 * readers that pull keys, texts and numbers out of parsed JSON, and a JSON file reader. None of
 * them keeps state between calls. The JSON helpers return empty results for a value of the wrong
 * kind instead of failing.
 */
#include "test_utils/TestUtils.h"

#include "report/RegularFileAccess.h"

#include <limits>

namespace test_utils
{
juce::File testHome()
{
    // This names the temporary folder only because the test main sets HOME before any test runs.
    // Before that, it names whatever HOME names.
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

juce::File brivolanBundle() { return juce::File (BRIVOLAN_PLUGIN_PATH); }
juce::File fixtureBundle (FixtureBuild build)
{
    // The paths are compile-time definitions. Stereo breaks out to the default path below, which
    // also serves any value outside the enum.
    switch (build)
    {
        case FixtureBuild::monoSidechain: return juce::File (BRIVOLAN_FIXTURE_MONO_SIDECHAIN_PATH);
        case FixtureBuild::monoToStereo: return juce::File (BRIVOLAN_FIXTURE_MONO_TO_STEREO_PATH);
        case FixtureBuild::latent: return juce::File (BRIVOLAN_FIXTURE_LATENT_PATH);
        case FixtureBuild::stereo: break;
    }

    return juce::File (BRIVOLAN_FIXTURE_PLUGIN_PATH);
}

juce::AudioBuffer<float> makeSine (int channels, int samples, double sampleRate, double frequency, float amplitude)
{
    juce::AudioBuffer<float> buffer (channels, samples);

    for (int i = 0; i < samples; ++i)
    {
        // Every channel gets the same value, and the phase starts at zero, so sample 0 is 0. For
        // example, 1000 Hz at 48000 Hz repeats every 48 samples.
        const auto value = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate);

        for (int channel = 0; channel < channels; ++channel)
            buffer.setSample (channel, i, value);
    }

    return buffer;
}

juce::AudioBuffer<float> makeNoise (int channels, int samples, juce::int64 seed, float amplitude)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    // The seed makes the buffer reproducible. Each channel draws its own run of values from the
    // one generator, so channels differ. Values lie in [-amplitude, amplitude).
    juce::Random random (seed);

    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (channel, i, amplitude * (random.nextFloat() * 2.0f - 1.0f));

    return buffer;
}

juce::MemoryBlock binaryXml (const juce::String& text)
{
    juce::MemoryOutputStream out;
    // The layout is a fixed leading int, the text's byte count without the terminator, the UTF-8
    // bytes, then a zero byte. Malformed text is copied byte for byte.
    out.writeInt (0x21324356);
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::StringArray keysOf (const juce::var& object)
{
    juce::StringArray keys;

    if (auto* dynamic = object.getDynamicObject())
        for (const auto& property : dynamic->getProperties())
            keys.add (property.name.toString());

    return keys;
}

juce::StringArray textsOf (const juce::var& array)
{
    juce::StringArray texts;

    if (const auto* items = array.getArray())
        for (const auto& item : *items)
            texts.add (item.toString());

    return texts;
}

std::vector<double> numbersOf (const juce::var& array)
{
    std::vector<double> numbers;

    if (const auto* items = array.getArray())
        for (const auto& item : *items)
            numbers.push_back ((double) item);

    return numbers;
}
juce::var readJsonFile (const juce::File& file)
{
    // The size bound is effectively none. Any outcome other than a full read gives a void var, as
    // does text that JSON::parse rejects.
    const auto read = readRegularFileWithin (file, std::numeric_limits<int>::max());

    if (read.outcome != BoundedFileRead::read)
        return {};

    return juce::JSON::parse (juce::String::fromUTF8 (static_cast<const char*> (read.bytes.getData()), (int) read.bytes.getSize()));
}
} // namespace test_utils
