/*
 * Finds one of plug-in A's hosted parameters by name among the snapshots the processor gives for a
 * limit of 64, and sets it from text; the result says whether the name was found and the text
 * taken.
 */
#pragma once

#include "processor/BrivolanAudioProcessor.h"

#include <gtest/gtest.h>

namespace host_tests
{
/** Sets one of plug-in A's parameters, found by name, from its text. */
inline ::testing::AssertionResult setByName (BrivolanAudioProcessor& processor, const juce::String& name, const juce::String& text)
{
    // Only the first snapshot with a matching name is set, so a later duplicate name is never
    // reached.
    for (const auto& parameter : processor.getHostedParameterSnapshots (64))
        if (parameter.name == name)
            return processor.setHostedParameterFromText (parameter.index, text) ? ::testing::AssertionSuccess()
                                                                                : ::testing::AssertionFailure() << name << " did not take " << text;

    return ::testing::AssertionFailure() << "plug-in A has no parameter " << name;
}
} // namespace host_tests
