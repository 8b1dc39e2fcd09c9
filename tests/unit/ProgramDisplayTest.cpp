// Program changes the plug-in makes itself are announced to the host, so the host's
// program display follows them.
#include "processor/MFRVProcessor.h"
#include "processor/PresetFiles.h"

#include <gtest/gtest.h>

namespace
{
    struct ProgramChanges final : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            if (details.programChanged)
                ++count;
        }

        int count = 0;
    };
} // namespace

TEST (ProgramDisplay, ProgramChangesFromTheWindowReachTheHost)
{
    MFRVProcessor processor;
    ProgramChanges changes;
    processor.addListener (&changes);

    processor.setCurrentProgram (3);
    EXPECT_EQ (changes.count, 1);

    processor.resetToDefault();
    EXPECT_EQ (changes.count, 2);

    auto folder = juce::File::createTempFile ("presets");
    folder.createDirectory();
    const auto file = folder.getChildFile ("Pad.halvornpreset");
    ASSERT_TRUE (mfrv::writePresetFile (processor, file).ok);
    ASSERT_TRUE (mfrv::loadPresetFile (processor, file).ok);
    EXPECT_EQ (changes.count, 3);

    // An index out of range changes nothing and says nothing.
    processor.setCurrentProgram (99);
    EXPECT_EQ (changes.count, 3);

    processor.removeListener (&changes);
    folder.deleteRecursively();
}
