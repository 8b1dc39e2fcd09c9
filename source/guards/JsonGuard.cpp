#include "JsonGuard.h"

#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <cstdint>
#include <cstring>
#include <limits>

namespace guards
{
namespace
{
    /** Accepts every value and counts the nesting of arrays and objects. */
    struct DepthCounter : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, DepthCounter>
    {
        explicit DepthCounter (int limit) : maxDepth (limit) {}

        bool Default() { return true; }

        /** JUCE's parser gathers the digits before any fraction or exponent in an
            int64, and an exponent's digits in an int, and overflows past their
            ranges (undefined behaviour), so a number whose integer part does not
            fit, or whose exponent has more than four digits, is refused. */
        bool RawNumber (const char* text, rapidjson::SizeType length, bool)
        {
            if (! exponentFits (text, length))
                return false;

            constexpr auto largest = static_cast<std::uint64_t> (std::numeric_limits<std::int64_t>::max());
            std::uint64_t value = 0;

            for (auto i = static_cast<rapidjson::SizeType> (text[0] == '-' ? 1 : 0); i < length; ++i)
            {
                const auto digit = text[i] - '0';

                if (digit < 0 || digit > 9)
                    break;

                if (value > (largest - static_cast<std::uint64_t> (digit)) / 10)
                    return false;

                value = value * 10 + static_cast<std::uint64_t> (digit);
            }

            return true;
        }

        static bool exponentFits (const char* text, rapidjson::SizeType length)
        {
            constexpr int maxExponentDigits = 4;
            rapidjson::SizeType i = 0;

            while (i < length && text[i] != 'e' && text[i] != 'E')
                ++i;

            if (++i < length && (text[i] == '+' || text[i] == '-'))
                ++i;

            while (i < length && text[i] == '0')
                ++i;

            return length < i || length - i <= static_cast<rapidjson::SizeType> (maxExponentDigits);
        }

        bool StartObject() { return ++depth <= maxDepth; }
        bool EndObject (rapidjson::SizeType) { --depth; return true; }
        bool StartArray() { return ++depth <= maxDepth; }
        bool EndArray (rapidjson::SizeType) { --depth; return true; }

        int maxDepth = 0;
        int depth = 0;
    };
} // namespace

bool isSafeJson (const char* utf8, size_t numBytes, int maxDepth)
{
    // A raw NUL byte is never part of JSON text; the stream below would read it as the end.
    if (utf8 == nullptr || numBytes == 0 || std::memchr (utf8, 0, numBytes) != nullptr)
        return false;

    constexpr auto flags = rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag
                         | rapidjson::kParseNumbersAsStringsFlag;

    rapidjson::MemoryStream stream (utf8, numBytes);
    rapidjson::Reader reader;
    DepthCounter counter (maxDepth);

    return ! reader.Parse<flags> (stream, counter).IsError();
}

bool isSafeJson (const juce::String& text, int maxDepth)
{
    return isSafeJson (text.toRawUTF8(), text.getNumBytesAsUTF8(), maxDepth);
}
} // namespace guards
