#include "update/Launcher.h"

#include "update/AddressPolicy.h"

#if ! JUCE_WINDOWS
 #include <unistd.h>
#endif

namespace tessaly::update
{
bool SystemLauncher::startInstaller (const juce::File& installer)
{
    if (! installer.existsAsFile())
        return false;

   #if JUCE_WINDOWS
    // The file itself is handed to the shell's executor (no command line is
    // parsed), which also lets an installer ask for elevation.
    return installer.startAsProcess();
   #else
    // Run directly with the path as the only argument; no shell is involved.
    if (::access (installer.getFullPathName().toRawUTF8(), X_OK) != 0)
        return false;

    juce::ChildProcess process;
    return process.start (juce::StringArray { installer.getFullPathName() }, 0);
   #endif
}

bool SystemLauncher::openPage (const juce::String& address)
{
    if (! isSafePageAddress (address))
        return false;

    return juce::URL (address).launchInDefaultBrowser();
}

bool openPageOrHomePage (Launcher& launcher, const juce::String& page, const juce::String& homePage)
{
    if (isSafePageAddress (page))
        return launcher.openPage (page);

    if (isSafePageAddress (homePage))
        return launcher.openPage (homePage);

    return false;
}
} // namespace tessaly::update
