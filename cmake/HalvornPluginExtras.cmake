# Additions to the plug-in's shared code (target Halvorn): the update checker's
# signature library and its generated build settings, the parsers that check
# outside text before JUCE's parsers see it, and the embedded files.

# Links the pkg-config module into Halvorn (imported target PkgConfig::<prefix>)
# and adds its name to Halvorn's HALVORN_OUTSIDE_LIBRARIES, the list of outside
# libraries that the plug-in contains. The notices test reads that list: every
# library in it needs its section in resources/notices/THIRD-PARTY-NOTICES.txt,
# under the module's name.
function(halvorn_link_outside_library prefix module scope)
    pkg_check_modules(${prefix} REQUIRED IMPORTED_TARGET ${module})
    target_link_libraries(Halvorn ${scope} PkgConfig::${prefix})
    set_property(TARGET Halvorn APPEND PROPERTY HALVORN_OUTSIDE_LIBRARIES ${module})
endfunction()

# libsodium checks the update list's signature.
halvorn_link_outside_library(HALVORN_SODIUM libsodium PUBLIC)
include(HalvornUpdateSettings)
target_include_directories(Halvorn PUBLIC "${HALVORN_UPDATE_SETTINGS_DIR}")

# expat and RapidJSON for the guards.
include(HalvornGuardLibraries)

# The embedded pictures, typefaces and notices.
include(HalvornResources)
