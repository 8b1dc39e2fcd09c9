#include "PresetFiles.h"

#include "MFRVProcessor.h"
#include "guards/XmlGuard.h"

namespace mfrv
{
namespace
{
    const juce::String productId { "MoonfoldSpace" };   // also the parameter state's type
    const juce::String productName { "Halvorn" };
    const juce::String makerName { "Tessaly" };

    juce::String quoted (const juce::File& file)
    {
        return "\"" + file.getFileName() + "\"";
    }

    PresetFileResult failure (const juce::File& file, const juce::String& message)
    {
        PresetFileResult result;
        result.file = file;
        result.message = message;
        return result;
    }

    /** True when the text ends with the closing tag of the root, or with "/>" for a
        root without children: a file cut off in the middle can still parse. */
    bool endsWithRootClose (const juce::String& text, const juce::XmlElement& root)
    {
        const auto trimmed = text.trimEnd();

        if (trimmed.endsWith ("</" + root.getTagName() + ">"))
            return true;

        return trimmed.endsWith ("/>") && root.getFirstChildElement() == nullptr;
    }

    /** The longest file name the file system takes: 255 UTF-16 units on Windows,
        255 bytes of UTF-8 elsewhere. */
    bool fitsInAFileName (const juce::String& name)
    {
       #if JUCE_WINDOWS
        return juce::CharPointer_UTF16::getBytesRequiredFor (name.getCharPointer()) / 2 <= 255;
       #else
        return name.getNumBytesAsUTF8() <= 255;
       #endif
    }

    /** XmlElement::writeTo (File), but the temporary file has a short name of its own:
        one named after the target would pass the length limit before the target does. */
    bool writeReplacing (const juce::XmlElement& xml, const juce::File& target)
    {
        const auto temporary = target.getParentDirectory().getNonexistentChildFile (".halvorn-save", ".tmp", false);
        juce::TemporaryFile replacement (target, temporary);

        {
            juce::FileOutputStream out (replacement.getFile());

            if (! out.openedOk())
                return false;

            xml.writeTo (out, {});
            out.flush();

            if (out.getStatus().failed())
                return false;
        }

        return replacement.overwriteTargetFileWithTemporary();
    }

    bool hasUsableParam (const juce::XmlElement& root)
    {
        for (auto* child : root.getChildIterator())
        {
            if (! child->getTagName().equalsIgnoreCase ("PARAM"))
                continue;

            if (child->getStringAttribute ("id").isEmpty() || ! child->hasAttribute ("value"))
                continue;

            const auto value = child->getStringAttribute ("value").trim();

            if (value.isNotEmpty() && value.containsOnly ("0123456789.-+eE"))
                return true;
        }

        return false;
    }
} // namespace

juce::File getPresetsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile (makerName)
        .getChildFile (productName)
        .getChildFile ("Presets");
}

juce::File getOrCreatePresetsFolder()
{
    auto folder = getPresetsFolder();
    folder.createDirectory();
    return folder;
}

bool hasPresetExtension (const juce::File& file)
{
    return file.hasFileExtension (presetExtension) || file.hasFileExtension (legacyPresetExtension);
}

PresetFileResult readPresetFile (const juce::File& file, std::unique_ptr<juce::XmlElement>& xml)
{
    const auto name = quoted (file);

    if (! hasPresetExtension (file))
        return failure (file, name + " is not a Halvorn preset. Halvorn presets end in .halvornpreset.");

    if (! file.existsAsFile())
        return failure (file, name + " could not be found.");

    const auto size = file.getSize();

    if (size <= 0)
        return failure (file, name + " is empty, so it was not loaded.");

    if (size > maxPresetFileBytes)
        return failure (file, name + " is too large to be a preset, so it was not loaded.");

    // Parsed from the loaded text, never from the file: a file-based parser would
    // resolve DOCTYPE and SYSTEM entities relative to the file and read other files.
    // The guard refuses deep nesting and any DOCTYPE before JUCE's parser recurses.
    const auto text = file.loadFileAsString();
    auto parsed = guards::isSafeXml (text) ? juce::parseXML (text) : nullptr;

    if (parsed == nullptr || ! endsWithRootClose (text, *parsed))
        return failure (file, name + " is damaged or incomplete, so it was not loaded.");

    const auto product = parsed->getStringAttribute ("product");

    if (! parsed->getTagName().equalsIgnoreCase (productId) || ! (product.isEmpty() || product == productId))
    {
        const auto foreign = parsed->hasAttribute ("productName") ? parsed->getStringAttribute ("productName")
                                                                  : product;

        return failure (file, foreign.isEmpty() ? name + " is not a Halvorn preset, so it was not loaded."
                                                : name + " is a preset for " + foreign + ", so it was not loaded.");
    }

    if (! hasUsableParam (*parsed))
        return failure (file, name + " has no Halvorn settings in it, so it was not loaded.");

    xml = std::move (parsed);

    PresetFileResult result;
    result.ok = true;
    result.file = file;
    return result;
}

PresetFileResult loadPresetFile (MFRVProcessor& processor, const juce::File& file)
{
    std::unique_ptr<juce::XmlElement> xml;
    auto result = readPresetFile (file, xml);

    if (! result.ok)
        return result;

    if (! processor.applyPresetXml (*xml, file.getFileNameWithoutExtension()))
        return failure (file, quoted (file) + " is not a Halvorn preset, so it was not loaded.");

    return result;
}

PresetFileResult writePresetFile (MFRVProcessor& processor, const juce::File& chosenFile)
{
    const auto file = withPresetExtension (chosenFile);

    if (file == juce::File())
        return failure (file, "No file was chosen.");

    // The save dialog confirmed the name the user chose, not one the extension rule made.
    if (file != chosenFile && file.exists())
    {
        auto result = failure (file, quoted (file) + " already exists, so it was not replaced. Choose another name.");
        result.wouldReplaceOtherFile = true;
        return result;
    }

    if (! fitsInAFileName (file.getFileName()))
        return failure (file, quoted (file) + " is too long for a file name, so it was not saved. Choose a shorter name.");

    auto xml = processor.createPresetXml();

    if (xml == nullptr)
        return failure (file, "The settings could not be read.");

    const auto presetName = file.getFileNameWithoutExtension();
    xml->setAttribute ("product", productId);
    xml->setAttribute ("productName", productName);
    xml->setAttribute ("presetFormat", 1);
    xml->setAttribute ("presetName", presetName);

    const auto folder = file.getParentDirectory();

    if (! folder.isDirectory() && ! folder.createDirectory())
        return failure (file, "The folder " + folder.getFullPathName() + " could not be created.");

    // Written to a temporary file that then replaces the target, so a failed write
    // never leaves a damaged preset behind. A folder in the way is never replaced,
    // not even an empty one.
    if (file.isDirectory() || ! writeReplacing (*xml, file))
        return failure (file, "The preset could not be written to " + file.getFullPathName()
                                  + ". Check that the folder is not read-only.");

    processor.setUserPresetName (presetName);

    PresetFileResult result;
    result.ok = true;
    result.file = file;
    return result;
}

juce::String defaultPresetFileName (const juce::String& presetName)
{
    const auto separator = presetName.lastIndexOf (" / ");
    const auto lastPart = separator < 0 ? presetName : presetName.substring (separator + 3);
    const auto legal = juce::File::createLegalFileName (lastPart.trim());
    return legal.isEmpty() ? juce::String ("My preset") : legal;
}

juce::File withPresetExtension (const juce::File& file)
{
    if (file == juce::File())
        return {};

    if (file.hasFileExtension (presetExtension))
        return file;

    const auto extension = file.getFileExtension();   // with its dot, or empty
    const auto letters = extension.substring (1);

    const auto replaceable = extension.length() >= 2 && extension.length() <= 16
                          && letters.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")
                          && ! letters.containsOnly ("0123456789");

    const auto folder = file.getParentDirectory();

    if (replaceable)
        return folder.getChildFile (file.getFileNameWithoutExtension() + presetExtension);

    return folder.getChildFile (file.getFileName() + presetExtension);
}
} // namespace mfrv
