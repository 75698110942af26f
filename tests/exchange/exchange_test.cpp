// Reading and writing word lists: real-world files, what a list cannot hold,
// and the round trip of everything it can.
#include "Exchange.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

#include "Cp1252.h"
#include "TempDir.h"

using namespace exchange;

namespace exchange {
void PrintTo(const TPair& p, std::ostream* os) {
    *os << "{" << p.line << ", \"" << p.term1 << "\", \"" << p.term2 << "\", \"" << p.comment
        << "\"}";
}
void PrintTo(const TRefusedLine& r, std::ostream* os) {
    *os << "{" << r.line << ", \"" << r.reason << "\"}";
}
}  // namespace exchange

namespace {

std::string Fixture(const std::string& name) {
    return ReadFileBytes(std::string(FIXTURES) + "/" + name);
}

std::vector<TPair> RecordsOf(TInfos& list) {
    std::vector<TPair> out;
    list.Rewind();
    while (list.Next()) {
        const auto r = list.Current();
        EXPECT_EQ(r->Key(), r->Term1());
        out.push_back(
            {0, std::string(r->Term1()), std::string(r->Term2()), std::string(r->Comment())});
    }
    return out;
}

std::vector<TPair> WithoutLines(std::vector<TPair> pairs) {
    for (auto& p : pairs) p.line = 0;
    return pairs;
}

struct TFixtureCase {
    const char* file;
    TSourceFormat format;
    TEncoding encoding;
    char separator;
    bool headerSkipped;
    int extraColumns;
    std::vector<TPair> pairs;
    std::vector<TRefusedLine> refused;
};

const std::string kOutside = " hors de Windows-1252, il serait enregistré comme « ? »";

const TFixtureCase kFixtures[] = {
    {"excel-fr.csv",
     TSourceFormat::Delimited,
     TEncoding::Windows1252,
     ';',
     true,
     0,
     {{2, "maison", "house", ""},
      {3, "été", "summer", "saison"},
      {4, "pomme; poire", "apple; pear", "fruits"},
      {5, "cœur", "heart", "deux\nlignes"},
      {8, "chat", "cat", ""},
      {10, "€uro", "euro", "1,5 € \"environ\""}},
     {{7, "premier mot vide"}, {9, "chat : déjà à la ligne 8"}}},
    {"libreoffice.csv",
     TSourceFormat::Delimited,
     TEncoding::Utf8,
     ',',
     true,
     0,
     {{2, "bonjour", "hello, hi", ""},
      {3, "dit \"oui\"", "said yes", "note"},
      {4, "naïve", "naive", ""},
      {6, " espace ", "  blank ", ""}},
     {{5, "premier mot : caractère U+044F « я »" + kOutside}}},
    {"excel-unicode.txt",
     TSourceFormat::Delimited,
     TEncoding::Utf16LE,
     '\t',
     false,
     0,
     {{1, "chien", "dog", ""}, {2, "œuf", "egg", "petit déjeuner"}, {4, "a\tb", "quoted tab", ""}},
     {{3, "premier mot : caractère U+65E5 « 日 »" + kOutside}}},
    {"mac-cr.tsv",
     TSourceFormat::Delimited,
     TEncoding::Utf8,
     '\t',
     false,
     1,
     {{1, "un", "one", ""}, {3, "deux", "two", ""}, {5, "trois", "three", "extra"}},
     {{4, "premier mot vide"}}},
    {"anki-notes.txt",
     TSourceFormat::Anki,
     TEncoding::Utf8,
     '\t',
     false,
     0,
     {{6, "le chat", "the cat", "un <animal>"},
      {7, "la maison", "the house home", ""},
      {8, "l'été", "summer\u00A0time", ""}},
     {{9, "premier mot vide"}}},
    {"animaux.kvtml",
     TSourceFormat::Kvtml,
     TEncoding::Utf8,
     0,
     false,
     0,
     {{13, "le chien", "the dog", "fidèle"}, {17, "le chat & la souris", "cat & mouse", "idiom"}},
     {{22, "premier mot vide"}}},
};

TEST(ReadList, RealWorldFilesGiveTheirPairsAndReportEveryRefusedLine) {
    for (const auto& c : kFixtures) {
        SCOPED_TRACE(c.file);
        const TImport r = ReadList(Fixture(c.file));
        EXPECT_EQ(r.format, c.format);
        EXPECT_EQ(r.encoding, c.encoding);
        EXPECT_EQ(r.separator, c.separator);
        EXPECT_EQ(r.headerSkipped, c.headerSkipped);
        EXPECT_EQ(r.linesWithExtraColumns, c.extraColumns);
        EXPECT_EQ(r.pairs, c.pairs);
        EXPECT_EQ(r.refused, c.refused);
    }
}

TEST(ReadList, KvtmlGivesItsTitle) {
    EXPECT_EQ(ReadList(Fixture("animaux.kvtml")).title, "Animaux");
}

// Small inputs, each showing one rule.
struct TTextCase {
    const char* name;
    std::string bytes;
    std::vector<TPair> pairs;
    std::vector<TRefusedLine> refused;
};

TEST(ReadList, WhatAListCannotHoldIsRefusedWithItsReason) {
    const std::string t253(253, 'a');
    const std::string c253 = [] {
        std::string s;
        for (int i = 0; i < 253; ++i) s += "é";
        return s;
    }();
    const TTextCase cases[] = {
        {"253 characters fit, 254 do not",
         t253 + "\tx\n" + c253 + "\ty\nb\t" + c253 + "é\n",
         {{1, t253, "x", ""}, {2, c253, "y", ""}},
         {{3, "deuxième mot de plus de 253 caractères (254)"}}},
        {"long comment",
         "a\tb\t" + t253 + "b\n",
         {},
         {{1, "commentaire de plus de 253 caractères (254)"}}},
        {"empty second term", "a\t\tc\n", {}, {{1, "deuxième mot vide"}}},
        {"blank terms are text", " \t \n", {{1, " ", " ", ""}}, {}},
        {"control character outside the set",
         "a\u0080b\tx\n",
         {},
         {{1, "premier mot : caractère U+0080" + kOutside}}},
        {"the five unassigned bytes are held",
         "\u0081\u008D\u008F\u0090\u009D\tx\n",
         {{1, "\u0081\u008D\u008F\u0090\u009D", "x", ""}},
         {}},
        {"first one wins, refused lines do not count",
         "a\t\na\t1\na\t2\n",
         {{2, "a", "1", ""}},
         {{1, "deuxième mot vide"}, {3, "a : déjà à la ligne 2"}}},
        {"a quote never closed",
         "a\tb\n\"c\td\ne\tf\n",
         {{1, "a", "b", ""}},
         {{2, "guillemet ouvert et jamais fermé : le reste du fichier est ignoré"}}},
        {"a quoted line break counts its lines",
         "\"a\r\nb\"\tx\r\n\r\nc\ty\r\n",
         {{1, "a\r\nb", "x", ""}, {4, "c", "y", ""}},
         {}},
        {"rows of empty cells are blank lines",
         "a;b\n;;\n;\nc;d\n",
         {{1, "a", "b", ""}, {4, "c", "d", ""}},
         {}},
        {"no line end at the end", "a,b", {{1, "a", "b", ""}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TImport r = ReadList(c.bytes);
        EXPECT_EQ(r.pairs, c.pairs);
        EXPECT_EQ(r.refused, c.refused);
    }
}

TEST(ReadList, FirstTermsAlreadyInTheListAreRefused) {
    TImportOptions o;
    o.inList = [](std::string_view key) { return key == "chat"; };
    const TImport r = ReadList("chien;dog\nchat;cat\n", o);
    EXPECT_EQ(r.pairs, (std::vector<TPair>{{1, "chien", "dog", ""}}));
    EXPECT_EQ(r.refused, (std::vector<TRefusedLine>{{2, "chat : existe déjà dans la liste"}}));
}

TEST(ReadList, HeaderIsRecognisedAndTheUserCanOverride) {
    TImportOptions o;
    o.label1 = "Mot";
    o.label2 = "Word";
    const std::string labels = "Mot;Word\nchat;cat\n";
    const std::string exported = "Deutsch;English;Commentaire\nchat;cat\n";
    const std::string plain = "Mot;Wort\nchat;cat\n";
    EXPECT_TRUE(ReadList(labels, o).headerSkipped);
    EXPECT_TRUE(ReadList(exported, o).headerSkipped);
    EXPECT_FALSE(ReadList(plain, o).headerSkipped);
    EXPECT_FALSE(ReadList(plain, o).headerFound);
    EXPECT_EQ(ReadList(plain, o).pairs.size(), 2u);

    o.header = THeaderRule::Keep;
    const TImport kept = ReadList(labels, o);
    EXPECT_TRUE(kept.headerFound);
    EXPECT_FALSE(kept.headerSkipped);
    EXPECT_EQ(kept.pairs.front(), (TPair{1, "Mot", "Word", ""}));
    o.header = THeaderRule::Skip;
    EXPECT_EQ(ReadList(plain, o).pairs, (std::vector<TPair>{{2, "chat", "cat", ""}}));
}

TEST(ReadList, EncodingsAreDetected) {
    struct {
        std::string bytes;
        TEncoding encoding;
    } cases[] = {
        {"\xEF\xBB\xBF\xC3\xA9t\xC3\xA9;summer\n", TEncoding::Utf8Bom},
        {std::string("\xFE\xFF\x00\xE9\x00t\x00\xE9\x00;\x00s\x00\n", 14), TEncoding::Utf16BE},
        {"\xE9t\xE9;summer\n", TEncoding::Windows1252},
        {"\xC3\xA9t\xC3\xA9;summer\n", TEncoding::Utf8},
    };
    for (const auto& c : cases) {
        const TImport r = ReadList(c.bytes);
        EXPECT_EQ(r.encoding, c.encoding) << c.bytes;
        ASSERT_EQ(r.pairs.size(), 1u) << c.bytes;
        EXPECT_EQ(r.pairs[0].term1, "été");
    }
}

TEST(ReadList, AnkiSeparatorLineIsHonouredAndHtmlOffKeepsMarkup) {
    const TImport r = ReadList("#separator:Comma\n#html:false\n<b>a</b>;x,b &amp; c\n");
    EXPECT_EQ(r.format, TSourceFormat::Anki);
    EXPECT_EQ(r.separator, ',');
    EXPECT_EQ(r.pairs, (std::vector<TPair>{{3, "<b>a</b>;x", "b &amp; c", ""}}));
}

TEST(ReadList, BrokenOrForeignXmlIsReported) {
    const TImport broken = ReadList(
        "<?xml version=\"1.0\"?>\n<kvtml version=\"2.0\"><entries>\n<entry id=\"0\">"
        "<translation id=\"0\"><text>a</text></translation><translation id=\"1\"><text>b</text>"
        "</translation></entry>\n<entry>\n</kvtml>");
    EXPECT_EQ(broken.pairs, (std::vector<TPair>{{3, "a", "b", ""}}));
    ASSERT_EQ(broken.refused.size(), 1u);
    EXPECT_EQ(broken.refused[0].line, 5);
    EXPECT_NE(broken.refused[0].reason.find("XML mal formé"), std::string::npos);

    const TImport v1 =
        ReadList("<?xml version=\"1.0\"?>\n<kvtml version=\"1.0\"><e><o>a</o></e></kvtml>");
    EXPECT_TRUE(v1.pairs.empty());
    EXPECT_EQ(v1.refused, (std::vector<TRefusedLine>{
                              {2, "fichier .kvtml de version 1.0 : seule la version 2 est lue"}}));
}

class RoundTrip : public InTempDir {};

// Every character a list can hold, in terms with blanks at both ends, quotes,
// separators, line breaks, and a first entry equal to the header.
TEST_F(RoundTrip, ExportThenImportGivesBackEveryRecordExactly) {
    TInfos list("list.vqz");
    list.Add("Français", "Français", "Autre langue....", "Commentaire", "");
    // All 256 characters, in two terms of 128 (a term holds at most 253).
    const std::string firstHalf = Cp1252ToUtf8(std::string("\0", 1)) + [] {
        std::string s;
        for (int b = 1; b < 128; ++b) s += static_cast<char>(b);
        return s;
    }();
    std::string secondHalf;
    for (int b = 128; b < 256; ++b) secondHalf += static_cast<char>(b);
    secondHalf = Cp1252ToUtf8(secondHalf);
    list.Add(firstHalf, firstHalf, secondHalf, "", "");
    list.Add(secondHalf, secondHalf, firstHalf, firstHalf, "");
    list.Add("  deux blancs  ", "  deux blancs  ", " x ", " ", "");
    list.Add("#separator:tab", "#separator:tab", "\"", "\r", "");
    list.Add("a;b,c", "a;b,c", "\r\n\n", "\"\"", "");
    const auto expected = RecordsOf(list);
    for (const TExportFormat format : {TExportFormat::Csv, TExportFormat::Tsv}) {
        SCOPED_TRACE(format == TExportFormat::Csv ? "csv" : "tsv");
        const std::string path = format == TExportFormat::Csv ? "out.csv" : "out.tsv";
        ExportList(list, path, format, "Français", "Autre langue....");
        const TImport r = ReadList(ReadBytes(path));
        EXPECT_TRUE(r.refused.empty()) << r.refused[0].line << " " << r.refused[0].reason;
        EXPECT_TRUE(r.headerSkipped);
        TInfos back("back.vqz");
        AddPairs(back, r.pairs);
        EXPECT_EQ(RecordsOf(back), WithoutLines(expected));
    }
}

TEST_F(RoundTrip, ExportFormatsAreWhatSpreadsheetsOpen) {
    TInfos list("list.vqz");
    list.Add("été", "été", "summer; hot", "", "");
    list.Next();
    EXPECT_EQ(WriteList(list, TExportFormat::Csv, "Français", "Anglais"),
              "\xEF\xBB\xBF"
              "Français;Anglais;Commentaire\r\nété;\"summer; hot\";\r\n");
    EXPECT_EQ(WriteList(list, TExportFormat::Tsv, "Français", "Anglais"),
              "Français\tAnglais\tCommentaire\nété\t\"summer; hot\"\t\n");
    EXPECT_EQ(list.Position(), 1);  // the walk leaves the cursor where it was

    TExportFormat f;
    EXPECT_TRUE(ExportFormatOf("a/Liste.CSV", f));
    EXPECT_EQ(f, TExportFormat::Csv);
    EXPECT_TRUE(ExportFormatOf("liste.txt", f));
    EXPECT_EQ(f, TExportFormat::Tsv);
    EXPECT_FALSE(ExportFormatOf("liste.kvtml", f));
}

TEST_F(RoundTrip, AFailedExportLeavesTheOldFile) {
    TInfos list("list.vqz");
    list.Add("a", "a", "b", "", "");
    WriteBytes("out.csv", "old");
    std::filesystem::create_directory("dir.csv");
    EXPECT_THROW(ExportList(list, "dir.csv", TExportFormat::Csv, "x", "y"), EInOutError);
    EXPECT_THROW(ExportList(list, "missing/out.csv", TExportFormat::Csv, "x", "y"), EInOutError);
    EXPECT_EQ(ReadBytes("out.csv"), "old");
    EXPECT_EQ(Listing(), (std::vector<std::string>{"dir.csv", "out.csv"}));
}

}  // namespace
