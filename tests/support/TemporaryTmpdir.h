// Points TMPDIR (and so JUCE's temporary folder, where downloads go) at a fresh
// folder for as long as the object lives, then restores it and removes the folder.
#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>

namespace testsupport
{
class TemporaryTmpdir
{
public:
    explicit TemporaryTmpdir (const char* prefix)
        : folder (juce::File::createTempFile (prefix))
    {
        if (const char* old = std::getenv ("TMPDIR"))
            oldTmp = old;

        folder.createDirectory();
        setenv ("TMPDIR", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~TemporaryTmpdir()
    {
        if (oldTmp.empty())
            unsetenv ("TMPDIR");
        else
            setenv ("TMPDIR", oldTmp.c_str(), 1);

        folder.deleteRecursively();
    }

    const juce::File folder;

private:
    std::string oldTmp;

    JUCE_DECLARE_NON_COPYABLE (TemporaryTmpdir)
};
} // namespace testsupport
