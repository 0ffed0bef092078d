# JUCE's VST3 hosting is compiled from a copy of Debian's source mended by the patch in
# cmake/patches (its header says why). The module's own source file is copied beside the mended
# one, so that its include of the VST3 hosting finds the copy and every other include finds
# Debian's module.
set (BRIVOLAN_PROCESSORS_DIR "${BRIVOLAN_JUCE_MODULES_DIR}/juce_audio_processors")
set (BRIVOLAN_PATCHED_PROCESSORS_DIR "${CMAKE_BINARY_DIR}/juce_patched/juce_audio_processors")
set (BRIVOLAN_PATCHED_PROCESSORS_SOURCE "${BRIVOLAN_PATCHED_PROCESSORS_DIR}/juce_audio_processors.cpp")

brivolan_apply_juce_patch ("${BRIVOLAN_PROCESSORS_DIR}/format_types/juce_VST3PluginFormat.cpp"
    "${PROJECT_SOURCE_DIR}/cmake/patches/juce_VST3PluginFormat-output-parameters.patch"
    "${BRIVOLAN_PATCHED_PROCESSORS_DIR}/format_types/juce_VST3PluginFormat.cpp")

file (COPY_FILE "${BRIVOLAN_PROCESSORS_DIR}/juce_audio_processors.cpp" "${BRIVOLAN_PATCHED_PROCESSORS_SOURCE}" ONLY_IF_DIFFERENT)
set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${BRIVOLAN_PROCESSORS_DIR}/juce_audio_processors.cpp")

get_target_property (BRIVOLAN_PROCESSORS_SOURCES juce_audio_processors INTERFACE_SOURCES)
list (FILTER BRIVOLAN_PROCESSORS_SOURCES EXCLUDE REGEX "/juce_audio_processors\\.cpp$")
list (APPEND BRIVOLAN_PROCESSORS_SOURCES "${BRIVOLAN_PATCHED_PROCESSORS_SOURCE}")
set_target_properties (juce_audio_processors PROPERTIES INTERFACE_SOURCES "${BRIVOLAN_PROCESSORS_SOURCES}")
target_include_directories (juce_audio_processors INTERFACE "${BRIVOLAN_PROCESSORS_DIR}" "${BRIVOLAN_PROCESSORS_DIR}/format_types")
