# The libraries behind source/guards: expat checks XML and RapidJSON (header
# only) checks JSON from outside before JUCE's recursive parsers see it.
pkg_check_modules(HALVORN_EXPAT REQUIRED IMPORTED_TARGET expat)
pkg_check_modules(HALVORN_RAPIDJSON REQUIRED IMPORTED_TARGET RapidJSON)

target_link_libraries(Halvorn PRIVATE PkgConfig::HALVORN_EXPAT PkgConfig::HALVORN_RAPIDJSON)
