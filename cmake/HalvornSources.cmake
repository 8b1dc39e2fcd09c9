# Collects the sources of one folder of ours. Each unit is a .h/.cpp pair, so a
# new unit is picked up without editing the build files.
function(halvorn_collect_sources outVar)
    set(result "")
    foreach(dir IN LISTS ARGN)
        file(GLOB_RECURSE found CONFIGURE_DEPENDS
             "${dir}/*.cpp" "${dir}/*.h")
        list(APPEND result ${found})
    endforeach()
    list(SORT result)
    set(${outVar} ${result} PARENT_SCOPE)
endfunction()

# Lets a test, benchmark or tool link the plug-in's shared code (target Halvorn)
# with JUCE's headers and settings, without compiling JUCE's modules again.
function(halvorn_use_shared_code target)
    target_link_libraries(${target} PRIVATE Halvorn)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:Halvorn,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:Halvorn,COMPILE_DEFINITIONS>)
    target_compile_options(${target} PRIVATE ${HALVORN_WARNING_FLAGS} ${HALVORN_DSP_FLAGS})
endfunction()
