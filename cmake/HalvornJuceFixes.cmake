# The one fix the build carries to Debian 12's JUCE 7.0.5: its VST3 wrapper took the
# plug-in off the host's run loop when the first of several views on that loop went
# away, which froze every other open window (cmake/patches/juce-vst3-wrapper-run-loops.patch
# says what and why). The plug-in's VST3 target compiles its own copy of the module
# juce_audio_plugin_client with that patch; nothing else of JUCE changes, and the
# shared code (Halvorn) and everything else still compile Debian's files.
# Remove this file, the patch and the call in plugin/CMakeLists.txt once the build
# uses a JUCE that already has the fix (configuring then stops and says so).

find_program(HALVORN_PATCH_PROGRAM patch REQUIRED
             DOC "GNU patch, which applies the fix to the copy of JUCE's VST3 wrapper")

# Makes `wrapperTarget` (Halvorn_VST3) compile the patched copy, which is made in
# the build folder on every configure. Configuring fails when the patch does not
# apply to this JUCE.
function(halvorn_compile_patched_vst3_wrapper wrapperTarget)
    set(moduleName juce_audio_plugin_client)
    set(patchedFile VST3/juce_VST3_Wrapper.cpp)
    set(unityFile juce_audio_plugin_client_VST3.cpp)
    set(patch "${PROJECT_SOURCE_DIR}/cmake/patches/juce-vst3-wrapper-run-loops.patch")
    set(original "${JUCE_MODULES_DIR}/${moduleName}")
    set(copyRoot "${CMAKE_BINARY_DIR}/juce-patched")
    set(scratchRoot "${CMAKE_BINARY_DIR}/juce-patched-scratch")

    # JUCE's target for the VST3 wrapper hands its consumer the module's unity files
    # (each compiles only for its own format), the VST3 one among them. Anything
    # else means a JUCE this helper does not know.
    get_target_property(wrapperSources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
    set(copiedSources ${wrapperSources})
    list(TRANSFORM copiedSources REPLACE "^${original}/" "${copyRoot}/${moduleName}/")
    list(FILTER copiedSources EXCLUDE REGEX "^${copyRoot}/${moduleName}/[^/]+$")

    if(NOT "${original}/${unityFile}" IN_LIST wrapperSources OR copiedSources)
        message(FATAL_ERROR "JUCE's juce_audio_plugin_client_VST3 target compiles \"${wrapperSources}\": "
                            "not the unity files of ${original} with ${unityFile} among them, "
                            "so ${patch} cannot be put in place. See cmake/HalvornJuceFixes.cmake.")
    endif()

    file(GLOB_RECURSE moduleFiles LIST_DIRECTORIES FALSE "${original}/*")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${moduleFiles} "${patch}")

    # Patched in a scratch folder first: the patch must apply exactly (no fuzz) and
    # only once. Its target file has CRLF line ends, and so do the patch's lines.
    file(REMOVE_RECURSE "${scratchRoot}")
    file(COPY "${original}/${patchedFile}" DESTINATION "${scratchRoot}/${moduleName}/VST3")
    execute_process(
        COMMAND "${HALVORN_PATCH_PROGRAM}" --batch --forward --fuzz=0 --no-backup-if-mismatch
                --reject-file=- -p1 -d "${scratchRoot}" -i "${patch}"
        RESULT_VARIABLE patchResult
        OUTPUT_VARIABLE patchOutput
        ERROR_VARIABLE patchOutput)

    if(NOT patchResult EQUAL 0)
        # Does this JUCE have the fix already? Then the patch reverses cleanly.
        file(REMOVE_RECURSE "${scratchRoot}")
        file(COPY "${original}/${patchedFile}" DESTINATION "${scratchRoot}/${moduleName}/VST3")
        execute_process(
            COMMAND "${HALVORN_PATCH_PROGRAM}" --batch --reverse --dry-run --fuzz=0
                    -p1 -d "${scratchRoot}" -i "${patch}"
            RESULT_VARIABLE reverseResult
            OUTPUT_QUIET ERROR_QUIET)
        file(REMOVE_RECURSE "${scratchRoot}")

        if(reverseResult EQUAL 0)
            message(FATAL_ERROR "${original}/${patchedFile} already has the fix of ${patch}. "
                                "Remove the patch, cmake/HalvornJuceFixes.cmake and its call in "
                                "plugin/CMakeLists.txt.")
        endif()

        message(FATAL_ERROR "${patch} no longer applies to ${original}/${patchedFile} "
                            "(is this JUCE 7.0.5?):\n${patchOutput}")
    endif()

    # The copy: the module as it is, but for the patched file, which is replaced only
    # when it changes (timestamps are kept, so a configure rebuilds nothing).
    file(COPY "${original}" DESTINATION "${copyRoot}" PATTERN "${patchedFile}" EXCLUDE)
    file(COPY_FILE "${scratchRoot}/${moduleName}/${patchedFile}" "${copyRoot}/${moduleName}/${patchedFile}"
         ONLY_IF_DIFFERENT)
    file(REMOVE_RECURSE "${scratchRoot}")

    # Only the wrapper target links juce_audio_plugin_client_VST3, so it alone now
    # compiles the copy's unity files. The copy's folder comes first in its include
    # path, so that <juce_audio_plugin_client/...> also means the copy there and no
    # header of the module is seen twice, once from each folder.
    list(TRANSFORM wrapperSources REPLACE "^${original}/" "${copyRoot}/${moduleName}/")
    set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES ${wrapperSources})
    target_include_directories(${wrapperTarget} BEFORE PRIVATE "${copyRoot}")
endfunction()
