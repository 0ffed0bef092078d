# Each file of ours loads the precompiled JUCE headers and parses the project's headers it names
# before its own few hundred lines: compiled a batch at a time, a target pays that once per batch.
# A batch is one translation unit, so a name of internal linkage (an anonymous namespace's, a
# file-scope constant's) must be unique within its target.
option (BRIVOLAN_UNITY_BUILD "Compile each library's and test program's sources in batches" ON)
set (BRIVOLAN_UNITY_BATCH_SIZE 8 CACHE STRING "Sources compiled together in one batch")

# brivolan_unity_build (target): `target` compiles its sources in batches.
function (brivolan_unity_build target)
    if (BRIVOLAN_UNITY_BUILD)
        set_target_properties (${target} PROPERTIES
            UNITY_BUILD ON
            UNITY_BUILD_BATCH_SIZE ${BRIVOLAN_UNITY_BATCH_SIZE})
        # A test fixture of a file's own (internal linkage) is the base of its tests' classes: the
        # compiler warns of that only outside the main file, which a source in a batch is not.
        target_compile_options (${target} PRIVATE -Wno-subobject-linkage)
    endif()
endfunction()
