/*
 * Streams the XML once through expat, building no tree, and answers with a plain yes or no. The
 * handlers share a Walk through expat's user data: the element handlers keep the depth, and a
 * handler that objects stops the parser, so XML_Parse reports an error just as it does for
 * malformed text.
 */
#include "XmlGuard.h"

#include <expat.h>

#include <limits>
#include <memory>

namespace guards
{
namespace
{
    struct ParserDeleter
    {
        void operator() (XML_Parser parser) const noexcept { XML_ParserFree (parser); }
    };

    struct Walk
    {
        XML_Parser parser = nullptr;
        int maxDepth = 0;
        int depth = 0;
    };

    void refuse (void* userData)
    {
        // XML_FALSE makes the stop final, not a pause that could be resumed.
        XML_StopParser (static_cast<Walk*> (userData)->parser, XML_FALSE);
    }

    void XMLCALL startElement (void* userData, const XML_Char*, const XML_Char**)
    {
        auto& walk = *static_cast<Walk*> (userData);

        // The root is level 1, so with maxDepth 2 a child of the root passes and a grandchild
        // stops the parse.
        if (++walk.depth > walk.maxDepth)
            refuse (userData);
    }

    void XMLCALL endElement (void* userData, const XML_Char*)
    {
        --static_cast<Walk*> (userData)->depth;
    }

    // No document of ours has a DOCTYPE; refusing it refuses every entity
    // declaration and every external reference with it.
    void XMLCALL startDoctype (void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        refuse (userData);
    }

    void XMLCALL entityDeclaration (void* userData, const XML_Char*, int, const XML_Char*, int,
                                    const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*)
    {
        refuse (userData);
    }
} // namespace

bool isSafeXml (const char* utf8, size_t numBytes, int maxDepth)
{
    // XML_Parse takes its length as an int, so larger sizes are turned away before the cast below.
    if (utf8 == nullptr || numBytes == 0 || numBytes > static_cast<size_t> (std::numeric_limits<int>::max()))
        return false;

    // The encoding is fixed: an encoding declaration in the text cannot change
    // how the bytes are read here.
    const std::unique_ptr<XML_ParserStruct, ParserDeleter> parser (XML_ParserCreate ("UTF-8"));

    if (parser == nullptr)
        return false;

    Walk walk;
    walk.parser = parser.get();
    walk.maxDepth = maxDepth;

    XML_SetUserData (parser.get(), &walk);
    XML_SetElementHandler (parser.get(), startElement, endElement);
    XML_SetStartDoctypeDeclHandler (parser.get(), startDoctype);
    XML_SetEntityDeclHandler (parser.get(), entityDeclaration);
    XML_SetParamEntityParsing (parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);

    // XML_TRUE marks the last piece, so an element still open at the end is an error.
    return XML_Parse (parser.get(), utf8, static_cast<int> (numBytes), XML_TRUE) == XML_STATUS_OK;
}

bool isSafeXml (const juce::String& text, int maxDepth)
{
    // The byte count leaves out the terminating null, which expat would reject.
    return isSafeXml (text.toRawUTF8(), text.getNumBytesAsUTF8(), maxDepth);
}
} // namespace guards
