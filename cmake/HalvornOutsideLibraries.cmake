# The outside libraries in the plug-in, for the notices test: every library that
# the plug-in's targets link, directly or through the targets they link, except
# JUCE's own (juce::...) and the system's C and C++ libraries. A library linked
# through halvorn_link_outside_library (cmake/HalvornPluginExtras.cmake) goes by
# its module's name, which is the name of its notice; any other library by its
# file's name ("z" for zlib's libz.so), which has no notice, so the test fails
# until the library is linked through that helper and its notice is written.
# (An imported target that is not GLOBAL cannot be followed from here and goes
# by its own name, "ZLIB::ZLIB", which has no notice either.)

# The system's C and C++ runtime: part of every program, no notice of ours.
set(HALVORN_SYSTEM_LIBRARIES c m dl rt pthread util stdc++ gcc gcc_s atomic Threads::Threads)

# Sets outVar to the outside libraries that the targets link.
function(halvorn_outside_libraries outVar)
    set(pending ${ARGN})
    set(seen "")
    set(names "")

    while(pending)
        list(POP_FRONT pending item)

        # How an item is linked, not what: $<LINK_ONLY:x> is x, and JUCE's
        # $<$<TARGET_EXISTS:x>:x> is x where that target exists. The markers
        # that say from which folder an item was linked are left out.
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.+)>$" "\\1" item "${item}")
        if(item MATCHES "^\\$<\\$<TARGET_EXISTS:([^>]+)>:(.+)>$")
            if(NOT TARGET "${CMAKE_MATCH_1}")
                continue()
            endif()
            set(item "${CMAKE_MATCH_2}")
        endif()
        if(item MATCHES "^::@" OR item IN_LIST seen)
            continue()
        endif()
        list(APPEND seen "${item}")

        if(item MATCHES "^juce::" OR item IN_LIST HALVORN_SYSTEM_LIBRARIES)
            continue()
        endif()

        if(TARGET "${item}")
            get_target_property(aliased "${item}" ALIASED_TARGET)
            if(aliased)
                list(APPEND pending "${aliased}")
                continue()
            endif()

            get_target_property(notice "${item}" HALVORN_NOTICE_NAME)
            if(notice)
                list(APPEND names "${notice}")
                continue()
            endif()

            get_target_property(imported "${item}" IMPORTED)
            get_target_property(type "${item}" TYPE)
            if(imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
                # An imported library file of its own.
                get_target_property(location "${item}" IMPORTED_LOCATION)
                if(NOT location)
                    get_target_property(location "${item}" IMPORTED_LOCATION_RELEASE)
                endif()
                list(APPEND pending "${location}")
            endif()

            # Our own targets and imported ones pass on what they link.
            foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
                if(property STREQUAL "LINK_LIBRARIES" AND imported)
                    continue()
                endif()
                get_target_property(linked "${item}" ${property})
                if(linked)
                    list(APPEND pending ${linked})
                endif()
            endforeach()
        elseif(item MATCHES "^-l(.+)$")
            list(APPEND pending "${CMAKE_MATCH_1}")
        elseif(item MATCHES "^-" OR item MATCHES "NOTFOUND$")
            # A linker flag, not a library.
            continue()
        else()
            # A library file, or a library's plain name ("z" for -lz).
            get_filename_component(name "${item}" NAME_WE)
            string(REGEX REPLACE "^lib" "" name "${name}")
            if(NOT name IN_LIST HALVORN_SYSTEM_LIBRARIES)
                list(APPEND names "${name}")
            endif()
        endif()
    endwhile()

    list(REMOVE_DUPLICATES names)
    list(SORT names CASE INSENSITIVE)
    set(${outVar} ${names} PARENT_SCOPE)
endfunction()

# Fills Halvorn's property HALVORN_OUTSIDE_LIBRARIES (which the notices test
# reads) from what the plug-in links once the whole project is configured, so
# that a library linked anywhere is in it.
function(halvorn_list_outside_libraries)
    set(roots "")
    foreach(target Halvorn Halvorn_VST3)
        if(TARGET ${target})
            list(APPEND roots ${target})
        endif()
    endforeach()
    halvorn_outside_libraries(libraries ${roots})
    set_property(TARGET Halvorn PROPERTY HALVORN_OUTSIDE_LIBRARIES ${libraries})
    message(STATUS "Outside libraries in the plug-in: ${libraries}")
endfunction()
