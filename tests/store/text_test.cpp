#include <gtest/gtest.h>

#include <string>

#include "Cp1252.h"

namespace {

TEST(TextTest, EveryByteHasOneCodePointAndComesBack) {
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        const std::string byte(1, static_cast<char>(b));
        const char32_t cp = cp1252::ByteToCodePoint(static_cast<unsigned char>(b));
        EXPECT_EQ(cp1252::CodePointToByte(cp), b);
        EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(byte)), byte);
    }
    // The five bytes Windows-1252 leaves unassigned stand for their C1 controls;
    // the other C1 controls have no byte.
    EXPECT_EQ(Cp1252ToUtf8("\x81\x8D\x8F\x90\x9D"), "\u0081\u008D\u008F\u0090\u009D");
    EXPECT_EQ(cp1252::CodePointToByte(0x80), -1);
    EXPECT_EQ(cp1252::CodePointToByte(0x9F), -1);
    EXPECT_EQ(cp1252::CodePointToByte(0x100), -1);
}

TEST(TextTest, LongTextsDecodeWithinTheirBuffers) {
    // High bytes far into a text that lives on the heap: the decoder's reads
    // past its input must stay within the converter's own padding.
    std::string bytes(200, 'a');
    bytes += "\xE9\x80\x9C";
    EXPECT_EQ(Cp1252ToUtf8(bytes), std::string(200, 'a') + "\u00E9\u20AC\u0153");
}

TEST(TextTest, MalformedUtf8BecomesOneQuestionMarkPerBadByte) {
    const std::pair<std::string, std::string> cases[] = {
        {"\xC3", "?"},                   // cut short
        {"a\xA9z", "a?z"},               // stray continuation byte
        {"\xC0\xAF", "??"},              // overlong form of '/'
        {"\xED\xA0\x80", "???"},         // a surrogate
        {"\xF4\x90\x80\x80", "????"},    // past U+10FFFF
        {"\xC3\xA9\xE2\x82", "\xE9??"},  // good, then cut short
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(Utf8ToCp1252(in), out) << in;
}

TEST(TextTest, EncodingStopsAtTheCapacityOnACharacterBoundary) {
    std::string euros;
    for (int i = 0; i < 300; ++i) euros += "\u20AC";
    char out[254];
    ASSERT_EQ(EncodeCp1252(euros, out, sizeof out), sizeof out);
    EXPECT_EQ(std::string(out, sizeof out), std::string(254, '\x80'));
    EXPECT_EQ(FitText(euros, 254), euros.substr(0, 254 * 3));
}

}  // namespace
