# Build-wide options: build type, language level, link-time optimisation, sanitizers.

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
    set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
endif()

set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

option(HALVORN_BUILD_TESTS "Build the unit and hosting tests" ON)
option(HALVORN_BUILD_BENCHMARKS "Build the Google Benchmark programs" ON)
option(HALVORN_BUILD_FUZZERS "Build the libFuzzer targets (clang only, see tests/fuzz)" OFF)
option(HALVORN_LTO "Link-time optimisation (every link then takes much longer)" OFF)
set(HALVORN_SANITIZERS "" CACHE STRING "Comma-separated -fsanitize list for every target, e.g. address,undefined")

if(HALVORN_LTO)
    set(CMAKE_INTERPROCEDURAL_OPTIMIZATION ON)
endif()

if(HALVORN_SANITIZERS)
    add_compile_options(-fsanitize=${HALVORN_SANITIZERS} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${HALVORN_SANITIZERS})
    add_compile_definitions(HALVORN_SANITIZED=1)
endif()
