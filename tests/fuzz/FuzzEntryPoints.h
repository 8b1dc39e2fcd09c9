// The entry points through which outside input reaches the plug-in, each fed
// one input of arbitrary bytes. The fuzz targets call them, and the unit tests
// replay every input that once failed through the very same functions.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzzing
{
/** The bytes as a session state the host hands to setStateInformation. */
void feedSessionState (const std::uint8_t* data, size_t size);

/** The bytes as a preset file on disk, read and loaded into a processor. */
void feedPresetFile (const std::uint8_t* data, size_t size);

/** An update reply: envelope, Base64, JSON, signature and release selection.
    The first byte picks the form: even, the rest is the whole reply, checked with
    a key that signs nothing; odd, the rest is a payload, signed with a test key
    into a valid envelope so the payload's reading is reached too. */
void feedUpdateReply (const std::uint8_t* data, size_t size);

/** The bytes as one block's MIDI for MIDI learn's scan, with learning on or off,
    then the timer and an assignment, as the window would run them. */
void feedMidiLearn (const std::uint8_t* data, size_t size);

// The settings file's reader gets its entry point here when it exists:
// void feedSettingsFile (const std::uint8_t* data, size_t size);

/** The names the targets and the kept inputs' folders go by. */
using Entry = void (*) (const std::uint8_t*, size_t);

struct NamedEntry
{
    const char* name;
    Entry feed;
};

inline constexpr NamedEntry entries[] = {
    { "session_state", feedSessionState },
    { "preset_file", feedPresetFile },
    { "update_reply", feedUpdateReply },
    { "midi_learn", feedMidiLearn },
};
} // namespace fuzzing
