/*
 * Checks the on-disk layout of a store file, which is fixed records of five length-prefixed
 * fields. Tests either build files byte by byte with Field and Record and load them into TInfos,
 * or save through the store and inspect the exact bytes. Between them they cover partial trailing
 * records, shrinking files, every byte value, and background loading of a file larger than one
 * read block.
 */
#include <string>
#include <utility>

#include "FichierGest.h"
#include "TempDir.h"

namespace {

// One field on disk: length byte, text, then `fill` up to 255 bytes.
std::string Field(const std::string& text, char fill = '\0', int lengthByte = -1) {
    // The first byte is the text length unless lengthByte overrides it, so a test can write a
    // length that disagrees with the text; e.g. Field("un") is byte 2, "un", then 252 fill bytes.
    std::string f(1,
                  static_cast<char>(lengthByte < 0 ? static_cast<int>(text.size()) : lengthByte));
    f += text;
    // resize both pads and truncates, so a field is always kFieldSize bytes, even for text longer
    // than that.
    f.resize(kFieldSize, fill);
    return f;
}

std::string Record(const std::string& a, const std::string& b, const std::string& c = "",
                   const std::string& d = "", const std::string& e = "") {
    // Fields in file order, which the reading tests see as Key, Term1, Term2, Comment and Extra;
    // five fields of 255 bytes make one 1275-byte record.
    return Field(a) + Field(b) + Field(c) + Field(d) + Field(e);
}

using FormatTest = InTempDir;

TEST_F(FormatTest, RecordsLieAtTheirOffsets) {
    TInfos store("f.vqz");
    store.Add("key", "un", "deux", "note", "x");
    store.Add("k2", "a", "b", "", "");
    store.SaveToFile();
    const std::string bytes = ReadBytes("f.vqz");
    ASSERT_EQ(bytes.size(), 2u * kRecordSize);
    // Offsets step by 255 per field and 1275 per record; the empty Comment and Extra of the second
    // record still take their places, with a length byte of zero.
    const std::pair<int, std::string> expected[] = {
        {0, "key"},   {255, "un"},       {510, "deux"},     {765, "note"},    {1020, "x"},
        {1275, "k2"}, {1275 + 255, "a"}, {1275 + 510, "b"}, {1275 + 765, ""}, {1275 + 1020, ""}};
    for (const auto& [offset, text] : expected) {
        SCOPED_TRACE(offset);
        EXPECT_EQ(static_cast<unsigned char>(bytes[offset]), text.size());
        EXPECT_EQ(bytes.substr(offset + 1, text.size()), text);
    }
}

TEST_F(FormatTest, LengthBytesZeroAndFull) {
    const std::string full(254, 'z');
    // Length 0 over garbage reads empty; 255 reads the 254 text bytes and the
    // next field still starts at its own offset.
    WriteBytes("f.vqz", Field("", 'g') + Field(full, 'q', 255) + Field("after") +
                            Field("garbage", '#', 0) + Field(""));
    TInfos store("f.vqz");
    ASSERT_EQ(store.Count(), 1);
    store.Next();
    const TInfoPtr r = store.Current();
    EXPECT_EQ(r->Key(), "");
    EXPECT_EQ(r->Term1(), full);
    EXPECT_EQ(r->Term2(), "after");
    EXPECT_EQ(r->Comment(), "");
    EXPECT_EQ(r->Extra(), "");
}

TEST_F(FormatTest, TrailingPartialRecordIsIgnoredThenGone) {
    // With zero records the file is only the 1274-byte tail, one byte short of a record, and the
    // save then writes an empty file.
    for (const int records : {0, 2}) {
        SCOPED_TRACE(records);
        std::string bytes;
        for (int i = 0; i < records; ++i) bytes += Record("k" + std::to_string(i), "t");
        WriteBytes("f.vqz", bytes + std::string(1274, 'x'));
        TInfos store("f.vqz");
        EXPECT_EQ(store.Count(), records);
        store.SaveToFile();
        EXPECT_EQ(ReadBytes("f.vqz"), bytes);
    }
}

TEST_F(FormatTest, SaveWritesExactlyItsRecordsOverALongerFile) {
    WriteBytes("f.vqz", Record("a", "1") + Record("b", "2") + Record("c", "3"));
    TInfos store("f.vqz");
    store.Next();
    // After the first record is removed, the save must leave a file shorter than the old one, with
    // nothing past its new end.
    store.Remove(store.Current());
    store.SaveToFile();
    EXPECT_EQ(ReadBytes("f.vqz"), Record("b", "2") + Record("c", "3"));
    store.Clear();
    store.SaveToFile();
    EXPECT_EQ(ReadBytes("f.vqz").size(), 0u);
}

TEST_F(FormatTest, EveryByteValueRoundTrips) {
    std::string low, high;
    // Key holds bytes 0 to 127 and Term1 bytes 128 to 255, so loading and saving through UTF-8
    // must map each byte to a character and back without loss.
    for (int b = 0; b < 128; ++b) low += static_cast<char>(b);
    for (int b = 128; b < 256; ++b) high += static_cast<char>(b);
    const std::string original = Record(low, high, "\xE9t\xE9", "\x80", "\x81\x8D\x8F\x90\x9D");
    WriteBytes("f.vqz", original);
    {
        TInfos store("f.vqz");
        store.Next();
        const TInfoPtr r = store.Current();
        // In memory the texts are UTF-8.
        EXPECT_EQ(r->Comment(), "\u20AC");
        EXPECT_EQ(r->Term2(), "\u00E9t\u00E9");
        EXPECT_EQ(r->Extra(), "\u0081\u008D\u008F\u0090\u009D");
        store.SaveToFile();
    }
    EXPECT_EQ(ReadBytes("f.vqz"), original);
}

TEST_F(FormatTest, SmallFilesHoldNoRecords) {
    // Every size from nothing to one byte short of a record counts as zero records.
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{kRecordSize - 1}}) {
        WriteBytes("f.vqz", std::string(size, '\x05'));
        EXPECT_EQ(TInfos("f.vqz").Count(), 0) << size;
    }
}

TEST_F(FormatTest, ManyRecordsRoundTripAcrossReadBlocks) {
    TInfos store("big.vqz");
    const int n = 2000;  // more than one block of reads and writes
    for (int i = 0; i < n; ++i) {
        const std::string s = std::to_string(i);
        store.Add("k" + s, "t\u00E9" + s, "u" + s, i % 2 ? "c" : "", "");
    }
    store.SaveToFile();
    const std::string bytes = ReadBytes("big.vqz");
    EXPECT_EQ(bytes.size(), static_cast<std::size_t>(n) * kRecordSize);
    // Read at once or in the background, the same store; in the background
    // its count is there before its records, and its first use waits for a
    // reading started, or reads the file itself.
    for (const auto& [loading, started] :
         {std::pair{TLoading::Now, false}, {TLoading::Background, false}, {TLoading::Background, true}}) {
        TInfos again("big.vqz", loading);
        ASSERT_EQ(again.Count(), n);
        if (started) again.StartReading();
        for (int i = 0; i < n; ++i) {
            ASSERT_TRUE(again.Next());
            const TInfoPtr r = again.Current();
            const std::string s = std::to_string(i);
            ASSERT_EQ(r->Key(), "k" + s);
            ASSERT_EQ(r->Term1(), "t\u00E9" + s);
            ASSERT_EQ(r->Term2(), "u" + s);
            ASSERT_EQ(r->Comment(), i % 2 ? "c" : "");
        }
        // A fresh store saved before any of its records were walked must still write all 2000 of
        // them, byte for byte.
        TInfos written("big.vqz", loading);
        if (started) written.StartReading();
        written.SaveToFile();
        EXPECT_EQ(ReadBytes("big.vqz"), bytes);
        // A missing file gives an empty store in either loading mode.
        EXPECT_EQ(TInfos("none.vqz", loading).Count(), 0);
    }
}

}  // namespace
