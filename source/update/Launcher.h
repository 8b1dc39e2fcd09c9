// Starts a verified installer and opens web pages for the update checker. The
// checker goes through this interface only, so tests can put a recorder in its
// place and nothing is ever started by them.
#pragma once

#include <juce_core/juce_core.h>

namespace tessaly::update
{
class Launcher
{
public:
    virtual ~Launcher() = default;

    /** Starts the installer file; true when it started. */
    virtual bool startInstaller (const juce::File& installer) = 0;

    /** Opens a page in the default browser; true when it was handed over. */
    virtual bool openPage (const juce::String& address) = 0;
};

/** The real launcher. The installer's path and the page's address each travel
    as one argument, never through a command shell, and only pages that pass
    isSafePageAddress are opened. */
class SystemLauncher final : public Launcher
{
public:
    bool startInstaller (const juce::File& installer) override;
    bool openPage (const juce::String& address) override;
};

/** Opens page when it is a safe https address, otherwise homePage (when that is
    safe). Returns what the launcher answered, false when nothing was opened. */
bool openPageOrHomePage (Launcher& launcher, const juce::String& page, const juce::String& homePage);
} // namespace tessaly::update
