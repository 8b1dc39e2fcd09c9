// User preset files: the presets folder, the checks a file must pass, the loader
// that applies a file to the processor and the writer.
#pragma once

#include <juce_core/juce_core.h>

#include <memory>

class MFRVProcessor;

namespace mfrv
{
/** The outcome of reading, loading or writing a preset file. */
struct PresetFileResult
{
    bool ok = false;
    juce::String message;   // empty on success; otherwise one sentence for the user
    juce::File file;        // the file read, or the file written (after the extension rule)

    /** Set when the write was refused because the extension rule changed the chosen
        name into one that already exists. After the user confirms, pass `file` to
        writePresetFile again: its name is kept as it is, so it is then replaced. */
    bool wouldReplaceOtherFile = false;
};

inline constexpr const char* presetExtension = ".halvornpreset";
inline constexpr const char* legacyPresetExtension = ".mfrvpreset";
inline constexpr juce::int64 maxPresetFileBytes = 1024 * 1024;

/** Documents / Tessaly / Halvorn / Presets; not created here. */
juce::File getPresetsFolder();
/** The same folder, created first when missing (a failure is left to the writer). */
juce::File getOrCreatePresetsFolder();

/** True for ".halvornpreset" and the legacy ".mfrvpreset", in any case. */
bool hasPresetExtension (const juce::File& file);

/** Checks a file and, when it passes, hands out its parsed XML. */
PresetFileResult readPresetFile (const juce::File& file, std::unique_ptr<juce::XmlElement>& xml);
/** Reads a file and applies it to the processor as one undo step. */
PresetFileResult loadPresetFile (MFRVProcessor& processor, const juce::File& file);
/** Writes the current settings to the chosen file, after the extension rule. */
PresetFileResult writePresetFile (MFRVProcessor& processor, const juce::File& chosenFile);

/** The suggested file name for a preset name: "Space / Ambient Pad" gives "Ambient Pad". */
juce::String defaultPresetFileName (const juce::String& presetName);
/** Gives a file the ".halvornpreset" extension, replacing a short letter-and-digit
    extension and appending otherwise; an extension of digits only is kept. */
juce::File withPresetExtension (const juce::File& file);
} // namespace mfrv
