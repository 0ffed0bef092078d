# JUCE's VST3 hosting is compiled from a copy of Debian's source mended by the patch in
# cmake/patches (its header says why). The module's own source file is copied beside the mended
# one, so that its include of the VST3 hosting finds the copy and every other include finds
# Debian's module. Configure stops when the patch no longer applies.
set (BRIVOLAN_PROCESSORS_DIR "${BRIVOLAN_JUCE_MODULES_DIR}/juce_audio_processors")
set (BRIVOLAN_HOSTING_SOURCE "${BRIVOLAN_PROCESSORS_DIR}/format_types/juce_VST3PluginFormat.cpp")
set (BRIVOLAN_HOSTING_PATCH "${PROJECT_SOURCE_DIR}/cmake/patches/juce_VST3PluginFormat-output-parameters.patch")
set (BRIVOLAN_PATCHED_PROCESSORS_DIR "${CMAKE_BINARY_DIR}/juce_patched/juce_audio_processors")
set (BRIVOLAN_PATCHED_HOSTING "${BRIVOLAN_PATCHED_PROCESSORS_DIR}/format_types/juce_VST3PluginFormat.cpp")
set (BRIVOLAN_PATCHED_PROCESSORS_SOURCE "${BRIVOLAN_PATCHED_PROCESSORS_DIR}/juce_audio_processors.cpp")

find_program (BRIVOLAN_PATCH_PROGRAM patch REQUIRED)
file (MAKE_DIRECTORY "${BRIVOLAN_PATCHED_PROCESSORS_DIR}/format_types")

execute_process (
    COMMAND "${BRIVOLAN_PATCH_PROGRAM}" --batch --forward --fuzz=0 --reject-file=-
            "--output=${BRIVOLAN_PATCHED_HOSTING}.new" "${BRIVOLAN_HOSTING_SOURCE}" "${BRIVOLAN_HOSTING_PATCH}"
    RESULT_VARIABLE patch_result
    OUTPUT_VARIABLE patch_output
    ERROR_VARIABLE patch_output)

if (NOT patch_result EQUAL 0)
    file (REMOVE "${BRIVOLAN_PATCHED_HOSTING}.new" "${BRIVOLAN_PATCHED_HOSTING}")
    message (FATAL_ERROR "${BRIVOLAN_HOSTING_PATCH} no longer applies to ${BRIVOLAN_HOSTING_SOURCE}:\n${patch_output}")
endif()

# Unchanged copies keep their time stamps, so a new configure does not rebuild the module.
file (COPY_FILE "${BRIVOLAN_PATCHED_HOSTING}.new" "${BRIVOLAN_PATCHED_HOSTING}" ONLY_IF_DIFFERENT)
file (REMOVE "${BRIVOLAN_PATCHED_HOSTING}.new")
file (COPY_FILE "${BRIVOLAN_PROCESSORS_DIR}/juce_audio_processors.cpp" "${BRIVOLAN_PATCHED_PROCESSORS_SOURCE}" ONLY_IF_DIFFERENT)

set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    "${BRIVOLAN_HOSTING_SOURCE}" "${BRIVOLAN_HOSTING_PATCH}" "${BRIVOLAN_PROCESSORS_DIR}/juce_audio_processors.cpp")

get_target_property (BRIVOLAN_PROCESSORS_SOURCES juce_audio_processors INTERFACE_SOURCES)
list (FILTER BRIVOLAN_PROCESSORS_SOURCES EXCLUDE REGEX "/juce_audio_processors\\.cpp$")
list (APPEND BRIVOLAN_PROCESSORS_SOURCES "${BRIVOLAN_PATCHED_PROCESSORS_SOURCE}")
set_target_properties (juce_audio_processors PROPERTIES INTERFACE_SOURCES "${BRIVOLAN_PROCESSORS_SOURCES}")
target_include_directories (juce_audio_processors INTERFACE "${BRIVOLAN_PROCESSORS_DIR}" "${BRIVOLAN_PROCESSORS_DIR}/format_types")
