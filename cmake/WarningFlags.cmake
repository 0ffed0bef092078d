# Warnings for the project's own code; JUCE's headers come in as system headers.
add_library (warning_flags INTERFACE)
target_compile_options (warning_flags INTERFACE
    -Wall
    -Wextra
    -Wshadow
    -Wnon-virtual-dtor
    -Woverloaded-virtual
    # JUCE's own macros (JUCE_DECLARE_NON_COPYABLE and friends) trip this in user classes.
    -Wno-redundant-decls)
