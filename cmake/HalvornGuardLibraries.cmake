# The libraries behind source/guards: expat checks XML and RapidJSON (header
# only) checks JSON from outside before JUCE's recursive parsers see it.
pkg_check_modules(HALVORN_EXPAT REQUIRED IMPORTED_TARGET expat)
pkg_check_modules(HALVORN_RAPIDJSON REQUIRED IMPORTED_TARGET RapidJSON)

target_link_libraries(Halvorn PRIVATE PkgConfig::HALVORN_EXPAT PkgConfig::HALVORN_RAPIDJSON)

# RapidJSON 1.1's internal stack starts as a null pointer and adds to it before its
# first allocation (stack.h, Reserve), which UBSan's pointer-overflow check reports
# on every parse although nothing is read through it. Only that check is turned off,
# and only for the one file that includes RapidJSON.
if(HALVORN_SANITIZERS MATCHES "undefined")
    set_property(SOURCE "${HALVORN_SOURCE_DIR}/guards/JsonGuard.cpp"
                 APPEND PROPERTY COMPILE_OPTIONS -fno-sanitize=pointer-overflow)
endif()
