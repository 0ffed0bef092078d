# Debian's JUCE, compiled once into one static library that every target links.
find_package (JUCE 7.0.5 CONFIG REQUIRED)
find_package (PkgConfig REQUIRED)

# Debian strips the bundled codecs and image libraries out of JUCE's sources.
pkg_check_modules (JUCE_SYSTEM_LIBS REQUIRED IMPORTED_TARGET
    flac vorbis vorbisfile vorbisenc ogg libpng libjpeg zlib libcurl freetype2)

set (BRIVOLAN_JUCE_MODULES
    juce_core
    juce_events
    juce_data_structures
    juce_audio_basics
    juce_audio_formats
    juce_audio_processors
    juce_dsp
    juce_graphics
    juce_gui_basics
    juce_gui_extra)

add_library (juce_modules STATIC)

foreach (module IN LISTS BRIVOLAN_JUCE_MODULES)
    target_link_libraries (juce_modules PRIVATE juce::${module})
    list (APPEND BRIVOLAN_JUCE_MODULE_DEFS JUCE_MODULE_AVAILABLE_${module}=1)
endforeach()

get_target_property (BRIVOLAN_JUCE_MODULES_DIR juce::juce_core INTERFACE_JUCE_MODULE_PATH)

include ("${CMAKE_CURRENT_LIST_DIR}/ApplyJucePatch.cmake")
include ("${CMAKE_CURRENT_LIST_DIR}/JuceVst3WrapperPatch.cmake")
include ("${CMAKE_CURRENT_LIST_DIR}/JuceHostingPatch.cmake")

# Every JUCE_* setting lives here; consumers see the same definitions the modules were built with.
target_compile_definitions (juce_modules
    PUBLIC
        JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
        ${BRIVOLAN_JUCE_MODULE_DEFS}
        LINUX=1
        $<IF:$<CONFIG:Debug>,DEBUG=1 _DEBUG=1,NDEBUG=1 _NDEBUG=1>
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=1
        JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_VST=0
        JUCE_PLUGINHOST_LADSPA=0
        JUCE_PLUGINHOST_LV2=0
        JUCE_PLUGINHOST_AU=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        # Tests and the runner pump the message loop while hosted plug-ins report changes.
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_INCLUDE_PNGLIB_CODE=0
        JUCE_INCLUDE_JPEGLIB_CODE=0
        JUCE_INCLUDE_ZLIB_CODE=0
        JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

# FFTW (GPL-2+, Debian's libfftw3-dev) runs the analysis's transforms (ComplexTransform, on
# aligned buffers so that its vector code is used) and stands behind juce::dsp::FFT: the analysis
# takes three to four 2048-point transforms per block, which JUCE's own fallback FFT makes the
# callback's largest cost. Linked statically, so the plug-in needs nothing installed beside it.
# Without it (-DBRIVOLAN_USE_FFTW=OFF) JUCE's own FFT gives the same figures, more slowly.
option (BRIVOLAN_USE_FFTW "Compile JUCE's FFT against FFTW (GPL-2+), linked statically" ON)

if (BRIVOLAN_USE_FFTW)
    find_path (BRIVOLAN_FFTW3_INCLUDE fftw3.h REQUIRED)
    find_library (BRIVOLAN_FFTW3F_STATIC NAMES libfftw3f.a REQUIRED)
    find_library (BRIVOLAN_FFTW3F_THREADS_STATIC NAMES libfftw3f_threads.a REQUIRED)
    find_package (Threads REQUIRED)
    target_compile_definitions (juce_modules PUBLIC JUCE_DSP_USE_STATIC_FFTW=1 BRIVOLAN_USE_FFTW=1)
    target_include_directories (juce_modules SYSTEM PUBLIC "${BRIVOLAN_FFTW3_INCLUDE}")
    target_link_libraries (juce_modules PUBLIC "${BRIVOLAN_FFTW3F_THREADS_STATIC}" "${BRIVOLAN_FFTW3F_STATIC}" Threads::Threads)
    # Kept inside the plug-in: a host or another plug-in with an FFTW of its own never binds to ours, nor ours to theirs.
    target_link_options (juce_modules PUBLIC "LINKER:--exclude-libs,libfftw3f.a:libfftw3f_threads.a")
endif()

target_include_directories (juce_modules SYSTEM PUBLIC
    "${BRIVOLAN_JUCE_MODULES_DIR}"
    "${BRIVOLAN_JUCE_MODULES_DIR}/juce_audio_processors/format_types/VST3_SDK")

target_link_libraries (juce_modules
    PUBLIC
        PkgConfig::JUCE_SYSTEM_LIBS
        juce::juce_recommended_config_flags)

set_target_properties (juce_modules PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)
