// Starts a verified installer and opens web pages for the update checker. The
// checker goes through this interface only, so tests can put a recorder in its
// place and nothing is ever started by them.
#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace tessaly::update
{
class Launcher
{
public:
    virtual ~Launcher() = default;

    /** Starts (or, where the desktop decides, opens) the installer file; true
        when it was handed over. */
    virtual bool startInstaller (const juce::File& installer) = 0;

    /** Opens a page in the default browser; true when it was handed over. */
    virtual bool openPage (const juce::String& address) = 0;
};

/** The real launcher. The installer's path and the page's address each travel
    as one argument, never through a command shell, and only pages that pass
    isSafePageAddress are opened. On Windows the shell's executor takes the file
    or address itself; on Linux both go to the desktop's opener (xdg-open, found
    on PATH), started directly. */
class SystemLauncher final : public Launcher
{
public:
    SystemLauncher() = default;
    ~SystemLauncher() override;

    bool startInstaller (const juce::File& installer) override;
    bool openPage (const juce::String& address) override;

    /** Hands a file, folder or address to the desktop's opener as its one
        argument (Linux; false elsewhere, where JUCE's own calls are safe). */
    bool openWithDesktop (const juce::String& target);

private:
    void collectFinishedChildren();

    std::vector<int> children;

    JUCE_DECLARE_NON_COPYABLE (SystemLauncher)
};

/** Opens page when it is a safe https address, otherwise homePage (when that is
    safe). Returns what the launcher answered, false when nothing was opened. */
bool openPageOrHomePage (Launcher& launcher, const juce::String& page, const juce::String& homePage);

/** The first regular, executable file called name in the folders of pathList
    (a PATH value, folders separated by ':'); folders that are not absolute are
    skipped. A missing file when there is none or name holds a separator. */
juce::File findProgramOnPath (const juce::String& name, const juce::String& pathList);

/** Starts program directly (never through a shell) with arguments as its
    argv[1..]; returns the child's process id, or -1 when it did not start.
    Not on Windows. */
int spawnProgram (const juce::File& program, const juce::StringArray& arguments);
} // namespace tessaly::update
