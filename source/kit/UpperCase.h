// The kit's one rule for upper-case text: every caption, label and preset name is
// upper-cased by Unicode's case mapping, whatever locale the host runs in.
#pragma once

#include <juce_core/juce_core.h>

namespace vantel
{
/** The text with every letter in upper case, by Unicode's simple (one letter to
    one letter) mapping: "Ünïcödé" gives "ÜNÏCÖDÉ", "i" gives "I" in every locale.
    JUCE's toUpperCase asks the C library in the process's locale, which in a
    host is usually "C", where only the letters a to z have an upper case. */
juce::String upperCase (const juce::String& text);
} // namespace vantel
