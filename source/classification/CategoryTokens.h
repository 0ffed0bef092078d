#pragma once

#include <juce_core/juce_core.h>

/*
    A hosted plug-in's free-form category text turned into the system's vocabulary.
    All three are pure and run on any thread.
*/

/** One short category token ("Dynamics", "EQ", "Rverb", ...); "Instrument" whenever the flag is set. */
juce::String normaliseCategoryToken (const juce::String& category, bool isInstrument);

/** The MeasurementProfile a token names (compared whole, case and surrounding blanks ignored); Generic for any other text. */
int profileFromCategoryToken (const juce::String& token);

/** The MeasurementSubtype inside `profile` that keywords in the token and name point to; None outside profiles 1..7. */
int subtypeFromNames (int profile, const juce::String& token, const juce::String& name);
