#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/**
    Typed-value entry and display-text tidying for hosted plug-ins' parameters.
    Pure functions of their arguments; the parameter is only asked for its texts and value.
*/

/** What a number in a display text stands for; decides unit handling and distance. */
enum DisplayNumberKind : int
{
    displayNumberPlain = 0, // gain and level values
    displayNumberFrequency = 1,
    displayNumberQ = 2
};

struct DisplayNumber
{
    float value = 0.0f;
    bool found = false;
};

/** The first number in `text` (a "k hz" or "khz" multiplies a frequency by 1000). */
DisplayNumber parseDisplayNumber (const juce::String& text, int kind);

/**
    The normalised value 0..1 whose display text reads closest to `target`: 25 coarse steps,
    then 19 fine steps around the best one. Frequencies are compared on a log scale.
    Returns `fallback` (limited to 0..1) when no display text holds a number.
*/
float findValueForDisplayNumber (const juce::AudioProcessorParameter& parameter, int kind, float target, float fallback);

/** A user's typed text as a normalised value 0..1; the current value when nothing in it fits. */
float parseHostedParameterText (const juce::AudioProcessorParameter& parameter, const juce::String& text);

/** Shortens the numbers with a point or exponent inside a display text ("1000.00 Hz" gives "1000 Hz"). */
juce::String tidyDisplayNumbers (const juce::String& text);

/**
    `x` with `decimals` fixed decimals (general format with six significant digits for 0),
    trailing zeros and point dropped; empty when `x` is not finite.
*/
juce::String formatTrimmedNumber (double x, int decimals);

/** The meter categories a parameter fingerprint and the control mapping pass over (the expander/gate gain-reduction meter is not one of them). */
bool isMeterCategory (juce::AudioProcessorParameter::Category category) noexcept;

/**
    A value the plug-in reports rather than a control: a meter of any kind, or a parameter it
    does not let its host automate. VST3 hosting here exposes a read-only parameter only as not
    automatable.
*/
bool isReadingOnly (const juce::AudioProcessorParameter& parameter);

/**
    A 64-bit fingerprint of the instance's control values. Meters and display-only
    parameters are left out, unless they are all it has.
*/
juce::uint64 fingerprintHostedParameters (const juce::AudioProcessor& instance);

/** `value` limited to 0..1; a value that is not a number reads as 0. */
inline float limitToUnit (float value) noexcept
{
    return value >= 0.0f ? (value <= 1.0f ? value : 1.0f) : 0.0f;
}
