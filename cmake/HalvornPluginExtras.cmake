# Additions to the plug-in's shared code (target Halvorn): the update checker's
# signature library and its generated build settings, the parsers that check
# outside text before JUCE's parsers see it, and the embedded files.

# The notices test checks every outside library that the plug-in links, found
# by following its targets (cmake/HalvornOutsideLibraries.cmake): each needs its
# section in resources/notices/THIRD-PARTY-NOTICES.txt.
include(HalvornOutsideLibraries)
cmake_language(DEFER DIRECTORY "${PROJECT_SOURCE_DIR}" CALL halvorn_list_outside_libraries)

# Links the pkg-config module into Halvorn (imported target PkgConfig::<prefix>),
# whose notice goes by the module's name.
function(halvorn_link_outside_library prefix module scope)
    pkg_check_modules(${prefix} REQUIRED IMPORTED_TARGET GLOBAL ${module})
    target_link_libraries(Halvorn ${scope} PkgConfig::${prefix})
    set_property(TARGET PkgConfig::${prefix} PROPERTY HALVORN_NOTICE_NAME ${module})
endfunction()

# libsodium checks the update list's signature.
halvorn_link_outside_library(HALVORN_SODIUM libsodium PUBLIC)
include(HalvornUpdateSettings)
target_include_directories(Halvorn PUBLIC "${HALVORN_UPDATE_SETTINGS_DIR}")

# expat and RapidJSON for the guards.
include(HalvornGuardLibraries)

# The embedded pictures, typefaces and notices.
include(HalvornResources)
