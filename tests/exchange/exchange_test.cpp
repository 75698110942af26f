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
// Google Test finds these PrintTo overloads by argument-dependent lookup, so they must stay in
// namespace exchange; they print pairs, line notes and column choices in failure messages instead
// of raw bytes.
void PrintTo(const TPair& p, std::ostream* os) {
    *os << "{" << p.line << ", \"" << p.term1 << "\", \"" << p.term2 << "\", \"" << p.comment
        << "\"}";
}
void PrintTo(const TLineNote& r, std::ostream* os) {
    *os << "{" << r.line << ", \"" << r.reason << "\"}";
}
void PrintTo(const TColumns& c, std::ostream* os) {
    *os << "{" << c.first << ", " << c.second << ", " << c.comment << "}";
}
}  // namespace exchange

namespace {

// FIXTURES is a path given at build time, so the sample files are found wherever the test runs
// from.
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

// Zeroes the source line numbers so imported pairs compare equal to pairs built from a list.
std::vector<TPair> WithoutLines(std::vector<TPair> pairs) {
    for (auto& p : pairs) p.line = 0;
    return pairs;
}

// One fixture file and all it must give: detected format, encoding, separator, header and
// extra-column count, the columns used, the accepted pairs, the refused lines and the lines
// accepted with a report.
struct TFixtureCase {
    const char* file;
    TSourceFormat format;
    TEncoding encoding;
    char separator;
    bool headerSkipped;
    int extraColumns;
    TColumns columns;
    std::vector<TPair> pairs;
    std::vector<TLineNote> refused;
    std::vector<TLineNote> reports;
};

// These texts must match the program's messages byte for byte, since refusals and reports are
// compared as whole strings.
const std::string kOutside = " hors de Windows-1252, il serait enregistré comme « ? »";
const std::string kBlanked = "saut de ligne ou tabulation remplacé par un blanc";
const std::string kWindows = "ligne lue en Windows-1252 : elle n'est pas en UTF-8";

// Separator 0 goes with the XML file, which has no separator. A comment column of -1 means no
// comment is read.
const TFixtureCase kFixtures[] = {
    {"excel-fr.csv",
     TSourceFormat::Delimited,
     TEncoding::Windows1252,
     ';',
     true,
     0,
     {0, 1, 2},
     {{2, "maison", "house", ""},
      {3, "été", "summer", "saison"},
      {4, "pomme; poire", "apple; pear", "fruits"},
      {5, "cœur", "heart", "deux lignes"},
      {8, "chat", "cat", ""},
      {10, "€uro", "euro", "1,5 € \"environ\""}},
     {{7, "premier mot vide"}, {9, "chat : déjà à la ligne 8"}},
     {{5, kBlanked}}},
    {"libreoffice.csv",
     TSourceFormat::Delimited,
     TEncoding::Utf8,
     ',',
     true,
     0,
     {0, 1, 2},
     {{2, "bonjour", "hello, hi", ""},
      {3, "dit \"oui\"", "said yes", "note"},
      {4, "naïve", "naive", ""},
      {6, " espace ", "  blank ", ""}},
     {{5, "premier mot : caractère U+044F « я »" + kOutside}},
     {}},
    {"excel-unicode.txt",
     TSourceFormat::Delimited,
     TEncoding::Utf16LE,
     '\t',
     false,
     0,
     {0, 1, 2},
     {{1, "chien", "dog", ""}, {2, "œuf", "egg", "petit déjeuner"}, {4, "a b", "quoted tab", ""}},
     {{3, "premier mot : caractère U+65E5 « 日 »" + kOutside}},
     {{4, kBlanked}}},
    {"mac-cr.tsv",
     TSourceFormat::Delimited,
     TEncoding::Utf8,
     '\t',
     false,
     1,
     {0, 1, 2},
     {{1, "un", "one", ""}, {3, "deux", "two", ""}, {5, "trois", "three", "extra"}},
     {{4, "premier mot vide"}},
     {}},
    {"anki-notes.txt",
     TSourceFormat::Anki,
     TEncoding::Utf8,
     '\t',
     false,
     0,
     {2, 3, 4},
     {{6, "le chat", "the cat", "un <animal>"},
      {7, "la maison", "the house home", ""},
      {8, "l'été", "summer\u00A0time", ""}},
     {{9, "premier mot vide"}},
     {}},
    {"animaux.kvtml",
     TSourceFormat::Kvtml,
     TEncoding::Utf8,
     0,
     false,
     0,
     {0, 1, 2},
     {{13, "le chien", "the dog", "fidèle"}, {17, "le chat & la souris", "cat & mouse", "idiom"}},
     {{22, "premier mot vide"}},
     {}},
    // A first column of ids is skipped.
    {"id-column.csv",
     TSourceFormat::Delimited,
     TEncoding::Windows1252,
     ';',
     false,
     0,
     {1, 2, -1},
     {{1, "être", "to be", ""}, {2, "avoir", "to have", ""}, {3, "aller", "to go", ""}},
     {{4, "être : déjà à la ligne 1"}},
     {}},
    // Phonetic symbols in the comments do not sink their pairs.
    {"phonetics.tsv",
     TSourceFormat::Delimited,
     TEncoding::Utf8,
     '\t',
     false,
     0,
     {0, 1, 2},
     {{1, "Haus", "maison", ""}, {2, "Baum", "arbre", "[baum]"}, {3, "Kind", "enfant", ""}},
     {{4, "premier mot vide"}},
     {{1, "commentaire non importé : caractère U+028A « ʊ »" + kOutside},
      {3, "commentaire non importé : caractère U+026A « ɪ »" + kOutside}}},
    {"latin-header.csv",
     TSourceFormat::Delimited,
     TEncoding::Utf8,
     ';',
     true,
     0,
     {0, 1, -1},
     {{2, "rosa", "rose", ""}, {3, "lupus", "loup", ""}},
     {},
     {}},
    {"utf16-no-bom.txt",
     TSourceFormat::Delimited,
     TEncoding::Utf16LE,
     '\t',
     false,
     0,
     {0, 1, -1},
     {{1, "chien", "dog", ""}, {2, "œuf", "egg", ""}},
     {{3, "premier mot : caractère U+0441 « с »" + kOutside}},
     {}},
    {"mixed-encoding.csv",
     TSourceFormat::Delimited,
     TEncoding::Utf8,
     ';',
     false,
     0,
     {0, 1, -1},
     {{1, "Bäckerei", "boulangerie", ""},
      {2, "Brötchen", "petit pain", ""},
      {3, "Straße", "rue", ""},
      {4, "Käse", "fromage", ""}},
     {},
     {{2, kWindows}, {4, kWindows}}},
    // Entities, blocks, images and sounds, through an HTML parser.
    {"anki-html.txt",
     TSourceFormat::Anki,
     TEncoding::Utf8,
     '\t',
     false,
     0,
     {0, 1, -1},
     {{3, "un deux", "one two", ""},
      {4, "École", "árbol Ärger", ""},
      {7, "chat chien", "cat dog", ""}},
     {{5, "premier mot : seulement une image ou un son"},
      {6, "deuxième mot : seulement une image ou un son"}},
     {}},
    {"Vokabeln (1).csv",
     TSourceFormat::Delimited,
     TEncoding::Utf8,
     ';',
     true,
     0,
     {0, 1, -1},
     {{2, "Haus", "maison", ""}, {3, "Baum Bäume", "arbre", ""}},
     {},
     {{3, kBlanked}}},
};

// SCOPED_TRACE adds the file name to every failure, so one broken fixture does not hide which it
// was among the rest.
TEST(ReadList, RealWorldFilesGiveTheirPairsAndReportEveryRefusedLine) {
    for (const auto& c : kFixtures) {
        SCOPED_TRACE(c.file);
        const TImport r = ReadList(Fixture(c.file));
        EXPECT_EQ(r.format, c.format);
        EXPECT_EQ(r.encoding, c.encoding);
        EXPECT_EQ(r.separator, c.separator);
        EXPECT_EQ(r.headerSkipped, c.headerSkipped);
        EXPECT_EQ(r.linesWithExtraColumns, c.extraColumns);
        // Columns are compared for every format but KVTML, whose terms come from XML elements
        // rather than columns.
        if (c.format != TSourceFormat::Kvtml) {
            EXPECT_EQ(r.columns, c.columns);
        }
        EXPECT_EQ(r.pairs, c.pairs);
        EXPECT_EQ(r.refused, c.refused);
        EXPECT_EQ(r.reports, c.reports);
    }
}

TEST(ReadList, KvtmlGivesItsTitle) {
    EXPECT_EQ(ReadList(Fixture("animaux.kvtml")).title, "Animaux");
}

// Small inputs, each showing one rule.
struct TTextCase {
    // Only pairs and refusals are checked for these cases, not reports.
    const char* name;
    std::string bytes;
    std::vector<TPair> pairs;
    std::vector<TRefusedLine> refused;
};

TEST(ReadList, WhatAListCannotHoldIsRefusedWithItsReason) {
    // A term of 253 characters is the largest accepted. c253 is 253 two-byte characters, 506
    // bytes, so the limit counts characters, not bytes. The third line's second term is c253 plus
    // one more, 254, and is refused with that count.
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
        {"a long comment is left out, not its pair",
         "a\tb\t" + t253 + "b\n",
         {{1, "a", "b", ""}},
         {}},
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
        {"a quoted line break counts its lines and becomes a blank",
         "\"a\r\nb\"\tx\r\n\r\nc\ty\r\n",
         {{1, "a b", "x", ""}, {4, "c", "y", ""}},
         {}},
        {"each break and tab is one blank",
         "\"a\r\rb\n\nc\td\"\tx\n",
         {{1, "a  b  c d", "x", ""}},
         {}},
        {"rows of empty cells are blank lines",
         "a;b\n;;\n;\nc;d\n",
         {{1, "a", "b", ""}, {4, "c", "d", ""}},
         {}},
        {"no line end at the end", "a,b", {{1, "a", "b", ""}}, {}},
    };
    // The name in SCOPED_TRACE tells which rule failed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TImport r = ReadList(c.bytes);
        EXPECT_EQ(r.pairs, c.pairs);
        EXPECT_EQ(r.refused, c.refused);
    }
}

TEST(ReadList, ColumnsAreSuggestedAndCanBeChosen) {
    // Lesson number, pronunciation, then the terms: the user's choice.
    const std::string lessons = "0.01;[e:tr];être;to be;verbe\n0.01;[a:vwar];avoir;to have;\n";
    const TImport suggested = ReadList(lessons);
    EXPECT_EQ(suggested.columnCount, 5);
    EXPECT_EQ(suggested.suggested, (TColumns{0, 1, 2}));
    EXPECT_EQ(suggested.refused.size(), 1u);
    ASSERT_EQ(suggested.firstRows.size(), 2u);
    EXPECT_EQ(suggested.firstRows[0].fields,
              (std::vector<std::string>{"0.01", "[e:tr]", "être", "to be", "verbe"}));

    // Chosen columns replace the suggestion for the pairs, yet suggested still reports the
    // import's own guess.
    TImportOptions o;
    o.columns = TColumns{2, 3, 4};
    const TImport chosen = ReadList(lessons, o);
    EXPECT_EQ(chosen.pairs, (std::vector<TPair>{{1, "être", "to be", "verbe"},
                                                {2, "avoir", "to have", ""}}));
    EXPECT_EQ(chosen.suggested, (TColumns{0, 1, 2}));
    o.columns = TColumns{3, 2, -1};  // any order, no comment
    EXPECT_EQ(ReadList(lessons, o).pairs.front(), (TPair{1, "to be", "être", ""}));
    // Column 7 is past the five columns, so the second term is empty and the line is refused.
    o.columns = TColumns{2, 7, -1};  // a column the line lacks is empty
    EXPECT_EQ(ReadList(lessons, o).refused.front().reason, "deuxième mot vide");

    // Whole numbers first are an id, after a header too; numbers as the only
    // first of two columns are terms.
    EXPECT_EQ(ReadList("Nr;Wort;Mot\n1;Haus;maison\n;Baum;arbre\n").columns, (TColumns{1, 2, -1}));
    // Here the numbers are the first of only two columns, so both lines are kept as pairs.
    EXPECT_EQ(ReadList("1;un\n2;deux\n").pairs.size(), 2u);
    // Anki's own columns are never suggested; an id after them is skipped.
    EXPECT_EQ(ReadList("#separator:tab\n#guid column:1\nabc\t1\tun\tone\n").pairs,
              (std::vector<TPair>{{3, "un", "one", ""}}));
}

TEST(ReadList, RefusalsAndReportsAreCountedByReason) {
    const TImport r = ReadList(";x\n;y\na\t\nb;c;\xC9\xB8\na;d\n\"e\nf\";g\n");
    EXPECT_EQ(CountByReason(r.refused),
              (std::vector<TReasonCount>{{TReason::EmptyFirst, "premier mot vide", 2},
                                         {TReason::EmptySecond, "deuxième mot vide", 1}}));
    EXPECT_EQ(CountByReason(r.reports),
              (std::vector<TReasonCount>{
                  {TReason::CommentLeftOut, "commentaire non importé", 1},
                  {TReason::BlankForBreak, "saut de ligne ou tabulation remplacé par un blanc", 1}}));
}

// The first name is refused for a character outside Windows-1252; the last default name has
// nothing left after cleaning, so it is kept as it is and left to be refused.
TEST(ListNames, NamesAndDescriptionsAreCheckedAsTheListOfListsWillHoldThem) {
    EXPECT_EQ(NewListNameRefusal("Literatura - Test kartičky"),
              "Caractère U+010D « č » hors de Windows-1252 : une liste ne peut pas porter ce nom");
    EXPECT_EQ(NewListNameRefusal("Œuvres à lire"), "");
    EXPECT_EQ(NewListNameRefusal("a(b"), "\"(\" caractère interdit");

    const struct {
        const char* path;
        const char* name;
    } names[] = {
        {"/tmp/Vokabeln (1).csv", "Vokabeln 1"},
        {"Verbes.csv", "Verbes"},
        {"C:\\Listes\\a:b (copie).txt", "ab copie"},
        {"dir/.hidden", ".hidden"},
        {"()", "()"},  // nothing left: kept, to be refused
    };
    for (const auto& n : names) EXPECT_EQ(DefaultListName(n.path), n.name) << n.path;

    // A description is never refused: characters outside the set become "?" and long text is cut
    // to 253 characters, and DescriptionChange says which was done.
    EXPECT_EQ(DescriptionChange("Importée de Œuvres.csv"), "");
    EXPECT_EQ(DescriptionChange("Importée de kartičky.txt"),
              "caractère U+010D « č » hors de Windows-1252 remplacé par « ? »");
    EXPECT_EQ(StoredDescription("Importée de kartičky.txt"), "Importée de karti?ky.txt");
    EXPECT_EQ(StoredDescription(std::string(300, 'x')), std::string(253, 'x'));
    EXPECT_EQ(DescriptionChange(std::string(300, 'x')), "coupée à 253 caractères");
}

TEST(ReadList, FirstTermsAlreadyInTheListAreRefused) {
    TImportOptions o;
    // inList stands for the list being imported into; a first term it reports as present is
    // refused like a duplicate in the file.
    o.inList = [](std::string_view key) { return key == "chat"; };
    const TImport r = ReadList("chien;dog\nchat;cat\n", o);
    EXPECT_EQ(r.pairs, (std::vector<TPair>{{1, "chien", "dog", ""}}));
    EXPECT_EQ(r.refused, (std::vector<TRefusedLine>{{2, "chat : existe déjà dans la liste"}}));
}

TEST(ReadList, HeaderIsRecognisedAndTheUserCanOverride) {
    TImportOptions o;
    o.label1 = "Vocable";
    o.label2 = "Glossar";
    // Headers: the labels, the export's own, languages' names and usual
    // column titles in French, English, German and Spanish.
    for (const std::string header :
         {"Vocable;Glossar", "Dico;Glossaire;Commentaire", "German;French", "word;translation",
          "mot_latin;traduction", "Wort;Übersetzung;Beispiel", "ESPAÑOL;Inglés", "Nr;Deutsch;Français"}) {
        SCOPED_TRACE(header);
        const TImport r = ReadList(header + "\nchat;cat\n", o);
        EXPECT_TRUE(r.headerSkipped);
        EXPECT_EQ(r.headerLine, 1);
        EXPECT_EQ(r.pairs, (std::vector<TPair>{{2, "chat", "cat", ""}}));
    }
    // A pair with one word outside the table is a pair.
    const std::string plain = "German;Hund\nchat;cat\n";
    EXPECT_FALSE(ReadList(plain, o).headerFound);
    EXPECT_EQ(ReadList(plain, o).pairs.size(), 2u);

    const std::string labels = "Vocable;Glossar\nchat;cat\n";
    o.header = THeaderRule::Keep;
    const TImport kept = ReadList(labels, o);
    EXPECT_TRUE(kept.headerFound);
    EXPECT_FALSE(kept.headerSkipped);
    EXPECT_EQ(kept.pairs.front(), (TPair{1, "Vocable", "Glossar", ""}));
    o.header = THeaderRule::Skip;
    EXPECT_EQ(ReadList(plain, o).pairs, (std::vector<TPair>{{2, "chat", "cat", ""}}));
}

// Every case must decode to the same first term "été", whatever the detected encoding.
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

// The "#separator:Comma" line makes ',' the separator, so ';' stays inside the first term.
// "#html:false" leaves tags and entities as they are.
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
    // The first record equals the header ExportList writes with these labels, so skipping the
    // header must take exactly one line and keep that record.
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
    // Each half is 128 characters, under the 253 a term holds, so the 256 characters fit in two
    // terms.
    list.Add(firstHalf, firstHalf, secondHalf, "", "");
    list.Add(secondHalf, secondHalf, firstHalf, firstHalf, "");
    list.Add("  deux blancs  ", "  deux blancs  ", " x ", " ", "");
    list.Add("#separator:tab", "#separator:tab", "\"", "\r", "");
    list.Add("a;b,c", "a;b,c", "\r\n\n", "\"\"", "");
    // What old lists may hold is exported as it is; line breaks and tabs come
    // back as blanks, since a term is one line in every edit.
    auto expected = RecordsOf(list);
    std::string firstBlanked = firstHalf;
    // If the converted NUL takes one byte, byte b sits at index b, so 9, 10 and 13 are tab, line
    // feed and carriage return, each replaced by one blank.
    for (const std::size_t at : {std::size_t{9}, std::size_t{10}, std::size_t{13}}) firstBlanked[at] = ' ';
    expected[1].term1 = firstBlanked;
    expected[2].term2 = expected[2].comment = firstBlanked;
    expected[4].comment = " ";
    // "\r\n" counts as one break and the following "\n" as another, so the term comes back as two
    // blanks.
    expected[5].term2 = "  ";
    for (const TExportFormat format : {TExportFormat::Csv, TExportFormat::Tsv}) {
        SCOPED_TRACE(format == TExportFormat::Csv ? "csv" : "tsv");
        const std::string path = format == TExportFormat::Csv ? "out.csv" : "out.tsv";
        ExportList(list, path, format, "Français", "Autre langue....");
        const TImport r = ReadList(ReadBytes(path));
        // The streamed message is built only when the expectation fails, and then refused is not
        // empty, so reading its first element is within range.
        EXPECT_TRUE(r.refused.empty()) << r.refused[0].line << " " << r.refused[0].reason;
        EXPECT_TRUE(r.headerSkipped);
        // Four records hold a break or tab: the second, third, fifth and sixth. The third has them
        // in two fields yet counts once, so reports are counted per line.
        EXPECT_EQ(CountByReason(r.reports),
                  (std::vector<TReasonCount>{{TReason::BlankForBreak, kBlanked, 4}}));
        TInfos back("back.vqz");
        // The pairs go into a fresh list so the comparison covers both the import and AddPairs.
        AddPairs(back, r.pairs);
        EXPECT_EQ(RecordsOf(back), WithoutLines(expected));
    }
}

// What the import reads into an export must not turn it: numbers as first
// terms are no id under the export's header, and terms holding U+0000 laid
// out as UTF-16 would be are no UTF-16.
TEST_F(RoundTrip, ExportsThatLookLikeAnIdColumnOrUtf16ComeBackWhole) {
    const std::string nul(1, '\0');
    const std::vector<std::vector<TPair>> lists = {
        {{0, "1", "un", ""}, {0, "2", "deux", "pair"}, {0, "3", "trois", ""}},
        {{0, nul + "aa", nul + "bb", nul + "cc"}, {0, nul + "dd", nul + "ee", nul + "ff"}},
    };
    for (const auto& pairs : lists) {
        TInfos list("list.vqz");
        AddPairs(list, pairs);
        for (const TExportFormat format : {TExportFormat::Csv, TExportFormat::Tsv}) {
            // WriteList gives the export as bytes without a file, so import reads exactly what
            // would be written.
            const TImport r = ReadList(WriteList(list, format, "Français", "Autre langue...."));
            EXPECT_EQ(r.columns, (TColumns{0, 1, 2}));
            EXPECT_EQ(WithoutLines(r.pairs), pairs);
        }
    }
}

TEST_F(RoundTrip, ExportFormatsAreWhatSpreadsheetsOpen) {
    TInfos list("list.vqz");
    list.Add("été", "été", "summer; hot", "", "");
    list.Next();
    // CSV uses ';' and CRLF with three leading bytes before the header. TSV uses tabs and LF. Both
    // quote "summer; hot" and leave the empty comment as an empty last field.
    EXPECT_EQ(WriteList(list, TExportFormat::Csv, "Français", "Anglais"),
              "\xEF\xBB\xBF"
              "Français;Anglais;Commentaire\r\nété;\"summer; hot\";\r\n");
    EXPECT_EQ(WriteList(list, TExportFormat::Tsv, "Français", "Anglais"),
              "Français\tAnglais\tCommentaire\nété\t\"summer; hot\"\t\n");
    EXPECT_EQ(list.Position(), 1);  // the walk leaves the cursor where it was

    // The format follows the extension, without regard to case: .csv gives CSV, .txt gives TSV,
    // and other extensions give false.
    TExportFormat f;
    EXPECT_TRUE(ExportFormatOf("a/Liste.CSV", f));
    EXPECT_EQ(f, TExportFormat::Csv);
    EXPECT_TRUE(ExportFormatOf("liste.txt", f));
    EXPECT_EQ(f, TExportFormat::Tsv);
    EXPECT_FALSE(ExportFormatOf("liste.kvtml", f));
}

// Exporting onto a directory and into a missing folder both throw EInOutError. Neither may touch
// out.csv or leave another file behind, so Listing holds only the two entries made here.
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
