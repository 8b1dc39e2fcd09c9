#include "update/Launcher.h"

#include "update/AddressPolicy.h"

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <spawn.h>
 #include <sys/stat.h>
 #include <sys/wait.h>
 #include <unistd.h>

extern char** environ;
#endif

namespace tessaly::update
{
SystemLauncher::~SystemLauncher()
{
    collectFinishedChildren();
}

bool SystemLauncher::startInstaller (const juce::File& installer)
{
    if (! installer.existsAsFile())
        return false;

   #if JUCE_WINDOWS || JUCE_MAC
    // The file itself is handed to the system's executor (no command line is
    // parsed), which also lets an installer ask for elevation.
    return installer.startAsProcess();
   #else
    return openWithDesktop (installer.getFullPathName());
   #endif
}

bool SystemLauncher::openPage (const juce::String& address)
{
    if (! isSafePageAddress (address))
        return false;

   #if JUCE_WINDOWS || JUCE_MAC
    return juce::URL (address).launchInDefaultBrowser();
   #else
    // JUCE's own opener goes through /bin/sh here, so the address is given to
    // the desktop's opener as a plain argument instead.
    return openWithDesktop (address);
   #endif
}

bool SystemLauncher::openWithDesktop (const juce::String& target)
{
   #if JUCE_WINDOWS
    juce::ignoreUnused (target);
    return false;
   #else
    collectFinishedChildren();

    const auto opener = findProgramOnPath ("xdg-open", juce::SystemStats::getEnvironmentVariable ("PATH", {}));

    if (! opener.existsAsFile())
        return false;

    const auto child = spawnProgram (opener, juce::StringArray (target));

    if (child < 0)
        return false;

    children.push_back (child);
    return true;
   #endif
}

void SystemLauncher::collectFinishedChildren()
{
   #if ! JUCE_WINDOWS
    // The opener usually hands over and ends at once; its exit status is
    // collected here so that no finished child lingers.
    std::vector<int> running;

    for (auto child : children)
    {
        int status = 0;
        const auto result = ::waitpid ((pid_t) child, &status, WNOHANG);

        if (result == 0)
            running.push_back (child);
    }

    children = std::move (running);
   #endif
}

bool openPageOrHomePage (Launcher& launcher, const juce::String& page, const juce::String& homePage)
{
    if (isSafePageAddress (page))
        return launcher.openPage (page);

    if (isSafePageAddress (homePage))
        return launcher.openPage (homePage);

    return false;
}

juce::File findProgramOnPath (const juce::String& name, const juce::String& pathList)
{
    if (name.isEmpty() || name.containsAnyOf ("/\\") || name == "." || name == "..")
        return {};

    for (const auto& folder : juce::StringArray::fromTokens (pathList, ":", ""))
    {
        if (! juce::File::isAbsolutePath (folder))
            continue;

        const auto candidate = juce::File (folder).getChildFile (name);

       #if JUCE_WINDOWS
        if (candidate.existsAsFile())
            return candidate;
       #else
        struct stat info {};
        const auto* path = candidate.getFullPathName().toRawUTF8();

        if (::stat (path, &info) == 0 && S_ISREG (info.st_mode) && ::access (path, X_OK) == 0)
            return candidate;
       #endif
    }

    return {};
}

int spawnProgram (const juce::File& program, const juce::StringArray& arguments)
{
   #if JUCE_WINDOWS
    juce::ignoreUnused (program, arguments);
    return -1;
   #else
    if (! program.existsAsFile())
        return -1;

    // Every argument is one element of argv; posix_spawn (unlike execvp) never
    // hands a file it cannot execute to a shell.
    juce::StringArray argumentTexts (program.getFullPathName());
    argumentTexts.addArray (arguments);

    std::vector<char*> argv;
    std::vector<juce::String> storage (argumentTexts.begin(), argumentTexts.end());

    for (auto& text : storage)
        argv.push_back (const_cast<char*> (text.toRawUTF8()));

    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
   #if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // The host's open files are not the opener's business.
    posix_spawn_file_actions_addclosefrom_np (&actions, 3);
   #endif

    pid_t child = -1;
    const auto result = ::posix_spawn (&child, storage.front().toRawUTF8(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);

    return result == 0 ? (int) child : -1;
   #endif
}
} // namespace tessaly::update
