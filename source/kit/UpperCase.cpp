#if defined (_WIN32)
 // Windows' own headers come through JUCE, for LCMapStringEx.
 #define JUCE_CORE_INCLUDE_NATIVE_HEADERS 1
#endif

#include "kit/UpperCase.h"

#if ! JUCE_WINDOWS
 #include <locale.h>
 #include <wctype.h>
#endif

#include <vector>

namespace vantel
{
#if JUCE_WINDOWS
juce::String upperCase (const juce::String& text)
{
    // The invariant locale: Unicode's mapping, the same for every user.
    const auto* source = text.toWideCharPointer();
    const auto size = LCMapStringEx (LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, source, -1, nullptr, 0, nullptr, nullptr, 0);

    if (size <= 0)
        return text.toUpperCase();

    juce::HeapBlock<wchar_t> upper ((size_t) size);

    if (LCMapStringEx (LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, source, -1, upper.get(), size, nullptr, nullptr, 0) != size)
        return text.toUpperCase();

    return juce::String (upper.get());
}
#else
namespace
{
    /** The C library's Unicode character classes ("C.UTF-8"), kept apart from the
        process's locale; null where the system has no such locale. */
    struct UnicodeCharacterTypes
    {
        UnicodeCharacterTypes() : locale (newlocale (LC_CTYPE_MASK, "C.UTF-8", (locale_t) 0)) {}

        ~UnicodeCharacterTypes()
        {
            if (locale != (locale_t) 0)
                freelocale (locale);
        }

        locale_t locale;

        JUCE_DECLARE_NON_COPYABLE (UnicodeCharacterTypes)
    };
} // namespace

juce::String upperCase (const juce::String& text)
{
    static const UnicodeCharacterTypes types;

    if (types.locale == (locale_t) 0)
        return text.toUpperCase();

    std::vector<juce::juce_wchar> upper;
    upper.reserve ((size_t) text.length() + 1);

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        upper.push_back ((juce::juce_wchar) towupper_l ((wint_t) p.getAndAdvance(), types.locale));

    upper.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (upper.data()));
}
#endif
} // namespace vantel
