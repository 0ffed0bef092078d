# brivolan_apply_juce_patch (source patch output): writes `output`, Debian's `source` mended by
# `patch`, and stops the configure when the patch no longer applies. An unchanged copy keeps its
# time stamp, so a new configure does not rebuild what compiles it.
find_program (BRIVOLAN_PATCH_PROGRAM patch REQUIRED)

function (brivolan_apply_juce_patch source patch output)
    get_filename_component (output_dir "${output}" DIRECTORY)
    file (MAKE_DIRECTORY "${output_dir}")

    execute_process (
        COMMAND "${BRIVOLAN_PATCH_PROGRAM}" --batch --forward --fuzz=0 --reject-file=-
                "--output=${output}.new" "${source}" "${patch}"
        RESULT_VARIABLE patch_result
        OUTPUT_VARIABLE patch_output
        ERROR_VARIABLE patch_output)

    if (NOT patch_result EQUAL 0)
        file (REMOVE "${output}.new" "${output}")
        message (FATAL_ERROR "${patch} no longer applies to ${source}:\n${patch_output}")
    endif()

    file (COPY_FILE "${output}.new" "${output}" ONLY_IF_DIFFERENT)
    file (REMOVE "${output}.new")
    set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}" "${patch}")
endfunction()
