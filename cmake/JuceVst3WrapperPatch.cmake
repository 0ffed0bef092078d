# The plug-ins compile JUCE's VST3 wrapper from a copy of Debian's source mended by the patches in
# cmake/patches (each says why in its header). Configure stops when a patch no longer applies.
set (BRIVOLAN_WRAPPER_DIR "${BRIVOLAN_JUCE_MODULES_DIR}/juce_audio_plugin_client/VST3")
set (BRIVOLAN_WRAPPER_SOURCE "${BRIVOLAN_WRAPPER_DIR}/juce_VST3_Wrapper.cpp")
set (BRIVOLAN_WRAPPER_PATCH "${PROJECT_SOURCE_DIR}/cmake/patches/juce_VST3_Wrapper-private-state.patch")
set (BRIVOLAN_PATCHED_WRAPPER "${CMAKE_BINARY_DIR}/juce_patched/juce_VST3_Wrapper.cpp")

find_program (BRIVOLAN_PATCH_PROGRAM patch REQUIRED)
file (MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/juce_patched")

execute_process (
    COMMAND "${BRIVOLAN_PATCH_PROGRAM}" --batch --forward --fuzz=0 --reject-file=-
            "--output=${BRIVOLAN_PATCHED_WRAPPER}.new" "${BRIVOLAN_WRAPPER_SOURCE}" "${BRIVOLAN_WRAPPER_PATCH}"
    RESULT_VARIABLE patch_result
    OUTPUT_VARIABLE patch_output
    ERROR_VARIABLE patch_output)

if (NOT patch_result EQUAL 0)
    file (REMOVE "${BRIVOLAN_PATCHED_WRAPPER}.new" "${BRIVOLAN_PATCHED_WRAPPER}")
    message (FATAL_ERROR "${BRIVOLAN_WRAPPER_PATCH} no longer applies to ${BRIVOLAN_WRAPPER_SOURCE}:\n${patch_output}")
endif()

# An unchanged copy keeps its time stamp, so a new configure does not rebuild the plug-ins.
file (COPY_FILE "${BRIVOLAN_PATCHED_WRAPPER}.new" "${BRIVOLAN_PATCHED_WRAPPER}" ONLY_IF_DIFFERENT)
file (REMOVE "${BRIVOLAN_PATCHED_WRAPPER}.new")

set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${BRIVOLAN_WRAPPER_SOURCE}" "${BRIVOLAN_WRAPPER_PATCH}")

# The wrapper target lists JUCE's VST3 client source, which only includes the wrapper; it gets
# the patched copy instead. Its "../utility" includes resolve through the original folder.
get_target_property (BRIVOLAN_CLIENT_SOURCES juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
list (FILTER BRIVOLAN_CLIENT_SOURCES EXCLUDE REGEX "/juce_audio_plugin_client_VST3\\.cpp$")
list (APPEND BRIVOLAN_CLIENT_SOURCES "${BRIVOLAN_PATCHED_WRAPPER}")
set_target_properties (juce_audio_plugin_client_VST3 PROPERTIES INTERFACE_SOURCES "${BRIVOLAN_CLIENT_SOURCES}")
target_include_directories (juce_audio_plugin_client_VST3 INTERFACE "${BRIVOLAN_WRAPPER_DIR}")
