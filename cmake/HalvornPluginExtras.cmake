# Additions to the plug-in's shared code (target Halvorn): the update checker's
# signature library and its generated build settings, the parsers that check
# outside text before JUCE's parsers see it, and the embedded files.
pkg_check_modules(HALVORN_SODIUM REQUIRED IMPORTED_TARGET libsodium)
include(HalvornUpdateSettings)

target_link_libraries(Halvorn PUBLIC PkgConfig::HALVORN_SODIUM)
target_include_directories(Halvorn PUBLIC "${HALVORN_UPDATE_SETTINGS_DIR}")

# expat and RapidJSON for the guards.
include(HalvornGuardLibraries)

# The embedded pictures, typefaces and notices.
include(HalvornResources)
