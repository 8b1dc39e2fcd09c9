# The files the plug-in embeds, as two named resource sets linked into Halvorn:
#   EditorResources  the window's pictures, vector logo and typefaces (resources/window)
#   NoticeResources  the third-party notices text (resources/notices)
# Each set has a small header of our own (source/editor/*Resources.h) that adds
# the lookups the window uses by file name.
set(HALVORN_RESOURCES_DIR "${PROJECT_SOURCE_DIR}/resources")

set(HALVORN_EDITOR_RESOURCE_FILES
    "${HALVORN_RESOURCES_DIR}/window/scene@1x.jpg"
    "${HALVORN_RESOURCES_DIR}/window/scene@2x.jpg"
    "${HALVORN_RESOURCES_DIR}/window/logo.svg"
    "${HALVORN_RESOURCES_DIR}/window/logo@1x.png"
    "${HALVORN_RESOURCES_DIR}/window/logo@2x.png"
    "${HALVORN_RESOURCES_DIR}/window/DMSans-Regular.ttf"
    "${HALVORN_RESOURCES_DIR}/window/DMSans-Bold.ttf"
    "${HALVORN_RESOURCES_DIR}/window/tessaly-wordmark-white.png")

set(HALVORN_NOTICE_RESOURCE_FILES
    "${HALVORN_RESOURCES_DIR}/notices/THIRD-PARTY-NOTICES.txt")

# juce_add_binary_data, with the generated code made again whenever one of the
# files changes (JUCE's own rule only watches the list of names).
function(halvorn_add_resource_set target)
    juce_add_binary_data(${target}
        NAMESPACE ${target}
        HEADER_NAME ${target}Data.h
        SOURCES ${ARGN})

    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    add_custom_command(
        OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_${target}/JuceLibraryCode/${target}Data.h"
        APPEND DEPENDS ${ARGN})
endfunction()

halvorn_add_resource_set(EditorResources ${HALVORN_EDITOR_RESOURCE_FILES})
halvorn_add_resource_set(NoticeResources ${HALVORN_NOTICE_RESOURCE_FILES})

target_link_libraries(Halvorn PRIVATE EditorResources NoticeResources)

# The generated headers are part of Halvorn's public include path, so tests and
# benchmarks that use the shared code see them too.
target_include_directories(Halvorn PUBLIC
    $<TARGET_PROPERTY:EditorResources,INTERFACE_INCLUDE_DIRECTORIES>
    $<TARGET_PROPERTY:NoticeResources,INTERFACE_INCLUDE_DIRECTORIES>)
