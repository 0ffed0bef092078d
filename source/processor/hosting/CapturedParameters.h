#pragma once

#include "report/TraceEvaluationInputs.h"

#include <juce_audio_processors/juce_audio_processors.h>

/**
    Plug-in A's settings as a trace report lists them: its parameters in list order, without
    meta parameters and readings (isReadingOnly), at most 64. Reads names and texts, so it runs
    on the message thread.
*/
std::vector<CapturedParameter> captureParametersForReport (const juce::AudioProcessor& instance);
