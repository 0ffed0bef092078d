# Parsing JUCE's module headers (and a test's GoogleTest) is most of what compiling a source file
# of ours costs: parsed once into a precompiled header, they leave each file its own code. The
# libraries and tools share one, the tests another (with GoogleTest). Plug-in shells are left
# out: JUCE's headers read their JucePlugin_* definitions.
set (BRIVOLAN_JUCE_PRECOMPILED_HEADERS
    <juce_audio_processors/juce_audio_processors.h>
    <algorithm>
    <array>
    <atomic>
    <cmath>
    <functional>
    <limits>
    <memory>
    <optional>
    <vector>)

option (BRIVOLAN_PRECOMPILE_HEADERS "Precompile JUCE's headers for the project's own sources" ON)

# brivolan_precompile_headers (owner [header...]): `owner` builds the precompiled header, JUCE's
# and the headers named.
function (brivolan_precompile_headers owner)
    if (BRIVOLAN_PRECOMPILE_HEADERS)
        target_precompile_headers (${owner} PRIVATE ${BRIVOLAN_JUCE_PRECOMPILED_HEADERS} ${ARGN})
    endif()
endfunction()

# brivolan_reuse_precompiled_headers (owner target...): each target named compiles with the
# header `owner` precompiled (same compiler flags; extra definitions of our own are harmless).
function (brivolan_reuse_precompiled_headers owner)
    if (BRIVOLAN_PRECOMPILE_HEADERS)
        foreach (target IN LISTS ARGN)
            target_precompile_headers (${target} REUSE_FROM ${owner})
        endforeach()
    endif()
endfunction()
