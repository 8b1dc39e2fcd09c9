#include "JsonGuard.h"

#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <cstring>

namespace guards
{
namespace
{
    /** Accepts every value and counts the nesting of arrays and objects. */
    struct DepthCounter : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, DepthCounter>
    {
        explicit DepthCounter (int limit) : maxDepth (limit) {}

        bool Default() { return true; }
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

    constexpr auto flags = rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag;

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
