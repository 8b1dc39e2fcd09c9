/*
 * Pins down which texts the XML and JSON guards accept and how text and juce::var values become
 * numbers. Each test walks a table of inputs and expected results, printing the label or the input
 * on failure, then checks inputs that need a pointer with an explicit length, or results such as
 * NaN that a table comparison can't express. Many cases sit in pairs on either side of a limit, so
 * moving a limit means changing both.
 */
#include "guards/JsonGuard.h"
#include "guards/NumberText.h"
#include "guards/XmlGuard.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    juce::String repeated (const char* text, int times)
    {
        return juce::String::repeatedString (text, times);
    }
} // namespace

TEST (TextGuards, XmlPassesOnlyPlainDocumentsWithinTheDepth)
{
    struct Case { const char* what; juce::String text; bool safe; };

    // The XML depth limit is built into the guard: 32 open elements pass and 33 do not. The xml
    // declaration is accepted while other instructions are refused, and a DOCTYPE is refused
    // whatever it contains. An encoding named in the declaration does not change the result.
    const Case cases[] = {
        { "a session state", R"(<?xml version="1.0" encoding="UTF-8"?><MoonfoldSpace program="0"><PARAM id="size" value="0.5"/>)"
                             R"(<COMPARE active="A"><OTHER preset="user:Pad"><P id="size" v="0.5"/></OTHER></COMPARE></MoonfoldSpace>)", true },
        { "comments and CDATA", R"(<r><!-- <a><b> -->text<![CDATA[<e><f>]]><x note="a &gt; b &amp; c"/></r>)", true },
        // JUCE's parser never returns from an instruction followed by text.
        { "an instruction", "<r><?p?>x</r>", false },
        { "an instruction before the root", "<?p?><r/>", false },
        { "32 levels", repeated ("<a>", 32) + repeated ("</a>", 32), true },
        { "33 levels", repeated ("<a>", 33) + repeated ("</a>", 33), false },
        { "deep nesting", repeated ("<a>", 100000) + repeated ("</a>", 100000), false },
        // What a character scanner miscounted: "/>" inside an instruction or a comment.
        { "instructions inside tags", "<MoonfoldSpace>" + repeated ("<a<?/>?>>", 30000) + "</MoonfoldSpace>", false },
        { "comments inside tags", "<MoonfoldSpace>" + repeated ("<a<!--/>-->>", 30000) + "</MoonfoldSpace>", false },
        { "closing tags inside a DOCTYPE", "<!DOCTYPE MoonfoldSpace [" + repeated ("</a>", 1000) + "]>"
                                           + repeated ("<a>", 1000) + repeated ("</a>", 1000), false },
        { "any DOCTYPE", "<!DOCTYPE MoonfoldSpace><MoonfoldSpace/>", false },
        { "an external DOCTYPE", R"(<!DOCTYPE r SYSTEM "/etc/passwd"><r/>)", false },
        { "a self-referring entity", R"(<!DOCTYPE r [<!ENTITY x "&x;">]><r>&x;</r>)", false },
        { "an undeclared entity", "<r>&x;</r>", false },
        { "a cut-off document", "<r><a>", false },
        { "two roots", "<r/><r/>", false },
        { "no root", "", false },
        { "plain text", "not xml", false },
        { "a misleading encoding", R"(<?xml version="1.0" encoding="UTF-16"?><r/>)", true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (guards::isSafeXml (c.text), c.safe) << c.what;

    // A null pointer with length 0 is refused like an empty document.
    EXPECT_FALSE (guards::isSafeXml (nullptr, size_t { 0 }));
    const char withNul[] = "<r>\0</r>";
    // The size minus one drops only the literal's own terminator, so the guard gets all 8 bytes,
    // including the zero in the middle.
    EXPECT_FALSE (guards::isSafeXml (withNul, sizeof (withNul) - 1));
}

TEST (TextGuards, JsonPassesOnlyStandardJsonWithinTheDepth)
{
    struct Case { const char* what; juce::String text; bool safe; };

    // The integer limit applies to the digits without their sign. That is why -9223372036854775808
    // is refused although an int64 can hold it, while the same number one closer to zero passes.
    // In exponents, leading zeros don't count: 1e-00001234 has four digits that matter and passes.
    const Case cases[] = {
        { "an envelope", R"({"format":"tessaly-update-manifest/1","payload":"e30=","signature":"AAAA"})", true },
        { "white space around", " \n\t[1, 2.5e3, -0, true, false, null, \"\\u00e9\\\"\"] \r\n", true },
        { "8 levels", repeated ("[", 8) + repeated ("]", 8), true },
        { "9 levels", repeated ("[", 9) + repeated ("]", 9), false },
        { "brackets in strings", R"({"a":"[[[[[[[[[[[[\"{{{{{{{{{{"})", true },
        // JUCE's own parser takes these; the quote would hide the nesting after it.
        { "single quotes", R"({"format":'"',"x":)" + repeated ("[", 100000), false },
        { "a single-quoted value", R"({"a":'b'})", false },
        { "deep, unclosed", repeated ("[", 2000000), false },
        { "a comment", "{\"a\":1 /* c */}", false },
        { "a trailing comma", "[1,2,]", false },
        { "NaN", "[NaN]", false },
        { "a second value", "{} {}", false },
        { "a bare word", "tessaly", false },
        { "nothing", "", false },
        { "cut off", R"({"a":)", false },
        // JUCE's parser gathers the integer part in an int64 and would overflow.
        { "the largest int64", "[9223372036854775807, -9223372036854775807, 1.5e300]", true },
        { "an integer past int64", R"({"size":9223372036854775808})", false },
        { "a negative past int64", "[-9223372036854775808]", false },
        { "a fraction past int64", "[5234555555555555555555.5]", false },
        // ... and an exponent's digits in an int.
        { "four-digit exponents", "[1e-1000, 2.5E+0300, 1e-00001234]", true },
        { "a long exponent", "[1e99999999999]", false },
        { "a long negative exponent", "[0.3e-419902395355]", false },
    };

    // Here the caller passes the depth limit: with 8, eight nested brackets pass and nine fail.
    // Brackets inside strings are not counted.
    for (const auto& c : cases)
        EXPECT_EQ (guards::isSafeJson (c.text, 8), c.safe) << c.what;

    // The bytes ff and fe never occur in UTF-8, so this fails although the brackets and quotes are
    // well formed.
    const char invalidUtf8[] = "[\"\xff\xfe\"]";
    EXPECT_FALSE (guards::isSafeJson (invalidUtf8, sizeof (invalidUtf8) - 1, 8));
    // The text before the zero byte is a complete document; a check that stopped at the zero would
    // accept it.
    const char withNul[] = "{}\0garbage";
    EXPECT_FALSE (guards::isSafeJson (withNul, sizeof (withNul) - 1, 8));
}

TEST (TextGuards, NumbersAreReadAsJuceReadsThemWithoutOverflowing)
{
    struct Case { const char* text; double number; };

    // Reading stops at the first character that can't continue the number, so "7abc" gives 7. Text
    // without a leading number gives 0, as does a sign on its own.
    const Case cases[] = {
        { "0.5", 0.5 }, { "  -2.25", -2.25 }, { "+3", 3.0 }, { "1e3", 1000.0 }, { "0.3499999940395355", 0.3499999940395355 },
        { "7abc", 7.0 }, { "loud", 0.0 }, { "", 0.0 }, { "+", 0.0 }, { "-", 0.0 },
        { "99999999999999999999", 1.0e20 },
    };

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (guards::numberFromText (c.text), c.number) << c.text;

    // Long exponents and digit runs overflow JUCE's int accumulators; here they
    // are out of range (NaN) or a plain large number.
    EXPECT_TRUE (std::isnan (guards::numberFromText ("0.349999e419902395355")));
    // A hugely negative exponent is not an error: the value underflows to 0, unlike the large
    // positive one above.
    EXPECT_DOUBLE_EQ (guards::numberFromText ("1e-99999"), 0.0);
    EXPECT_TRUE (std::isnan (guards::numberFromText ("nan")));
    EXPECT_TRUE (std::isinf (guards::numberFromText ("inf")));

    EXPECT_EQ (guards::integerFrom ("7", -1), 7);
    // The second argument is the fallback. Fractions are cut off, not rounded, so 7.9 gives 7 and
    // not the fallback.
    EXPECT_EQ (guards::integerFrom ("7.9", -1), 7);
    EXPECT_EQ (guards::integerFrom (juce::var (1.5), 0), 1);
    EXPECT_EQ (guards::integerFrom (juce::var (true), 0), 1);
    // 4294967297 is 2^32 + 1, which would turn into 1 if it were simply cut to 32 bits; the range
    // check has to come before the conversion.
    EXPECT_EQ (guards::integerFrom ("4294967297", -1), -1);
    EXPECT_EQ (guards::integerFrom (juce::var (1.0e300), -1), -1);
    EXPECT_EQ (guards::integerFrom ("nan", -1), -1);
    // An empty var gives the fallback, whereas numberFromText turns empty text into 0.
    EXPECT_EQ (guards::integerFrom (juce::var(), -1), -1);
}
