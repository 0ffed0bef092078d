# The plug-ins compile JUCE's VST3 wrapper from a copy of Debian's source mended by the patches in
# cmake/patches, one after the other (each one's header says why).
set (BRIVOLAN_WRAPPER_DIR "${BRIVOLAN_JUCE_MODULES_DIR}/juce_audio_plugin_client/VST3")
set (BRIVOLAN_PATCHED_WRAPPER "${CMAKE_BINARY_DIR}/juce_patched/juce_VST3_Wrapper.cpp")

brivolan_apply_juce_patch ("${BRIVOLAN_WRAPPER_DIR}/juce_VST3_Wrapper.cpp"
    "${PROJECT_SOURCE_DIR}/cmake/patches/juce_VST3_Wrapper-private-state.patch"
    "${CMAKE_BINARY_DIR}/juce_patched/juce_VST3_Wrapper-private-state.cpp")
brivolan_apply_juce_patch ("${CMAKE_BINARY_DIR}/juce_patched/juce_VST3_Wrapper-private-state.cpp"
    "${PROJECT_SOURCE_DIR}/cmake/patches/juce_VST3_Wrapper-shared-run-loop.patch"
    "${BRIVOLAN_PATCHED_WRAPPER}")

# The wrapper target lists JUCE's VST3 client source, which only includes the wrapper; it gets
# the patched copy instead. Its "../utility" includes resolve through the original folder.
get_target_property (BRIVOLAN_CLIENT_SOURCES juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
list (FILTER BRIVOLAN_CLIENT_SOURCES EXCLUDE REGEX "/juce_audio_plugin_client_VST3\\.cpp$")
list (APPEND BRIVOLAN_CLIENT_SOURCES "${BRIVOLAN_PATCHED_WRAPPER}")
set_target_properties (juce_audio_plugin_client_VST3 PROPERTIES INTERFACE_SOURCES "${BRIVOLAN_CLIENT_SOURCES}")
target_include_directories (juce_audio_plugin_client_VST3 INTERFACE "${BRIVOLAN_WRAPPER_DIR}")
