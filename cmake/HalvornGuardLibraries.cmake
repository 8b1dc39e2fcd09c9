# The libraries behind source/guards: expat checks XML and RapidJSON (header
# only) checks JSON from outside before JUCE's recursive parsers see it.
# (halvorn_link_outside_library, cmake/HalvornPluginExtras.cmake, names them
# for the notices test.)
halvorn_link_outside_library(HALVORN_EXPAT expat PRIVATE)
halvorn_link_outside_library(HALVORN_RAPIDJSON RapidJSON PRIVATE)

# RapidJSON 1.1's internal stack starts as a null pointer and adds to it before its
# first allocation (stack.h, Reserve), which UBSan's pointer-overflow check reports
# on every parse although nothing is read through it. Only that check is turned off,
# and only for the one file that includes RapidJSON.
if(HALVORN_SANITIZERS MATCHES "undefined")
    set_property(SOURCE "${HALVORN_SOURCE_DIR}/guards/JsonGuard.cpp"
                 APPEND PROPERTY COMPILE_OPTIONS -fno-sanitize=pointer-overflow)
endif()
