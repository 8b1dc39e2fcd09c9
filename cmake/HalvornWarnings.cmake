# Compiler flags for our own sources. JUCE's module sources keep their own flags.

# Warnings for the files we write; applied per source file so JUCE's module
# translation units, which share the same targets, are left alone.
set(HALVORN_WARNING_FLAGS -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
                          -Wconversion -Wno-sign-conversion -Wunused -Wcast-align)

# The signal-processing constants are single-precision results that a fused
# multiply-add changes in the last bit, so keep contraction off and never use
# -ffast-math on them.
set(HALVORN_DSP_FLAGS -ffp-contract=off -fno-fast-math)

function(halvorn_own_sources)
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "${HALVORN_WARNING_FLAGS};${HALVORN_DSP_FLAGS}")
endfunction()
