#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** The finite number at `section.key` under the report's measured behaviour, else under its raw analysis. */
std::optional<double> reportNumber (const juce::var& report, const juce::String& section, const juce::String& key);
