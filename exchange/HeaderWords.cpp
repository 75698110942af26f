/*
 * Decides whether a file's first row of fields is a header rather than a pair. IsHeader first
 * looks for exact matches: the two labels side by side, or the comment header in the third field.
 * Failing those, it goes by vocabulary: each non-empty field is lowered with LowerLatin, cut into
 * words at ASCII non-letters, and each word is looked up in a fixed set of language names and
 * column titles. LowerLatin is exported as well.
 */
#include "HeaderWords.h"

#include <unordered_set>

#include "Ascii.h"

namespace exchange {

namespace {

// Languages' names and the usual titles of a word list's columns, in French,
// English, German and Spanish: a first line made of them is a header.
bool IsHeaderWord(std::string_view word) {
    // Built once, on the first call. The views point at the literals, so a lookup compares bytes
    // exactly. Every entry is in lower case, so a word must be lowered before it is looked up, as
    // IsHeaderField does with LowerLatin.
    static const std::unordered_set<std::string_view> kWords = {
        // Languages
        "français", "anglais", "allemand", "espagnol", "italien", "portugais", "néerlandais",
        "latin", "grec", "russe", "polonais", "tchèque", "suédois", "norvégien", "danois",
        "finnois", "hongrois", "roumain", "turc", "arabe", "hébreu", "chinois", "japonais",
        "coréen", "ukrainien", "croate", "serbe", "slovaque", "bulgare", "catalan", "breton",
        "basque", "espéranto", "islandais", "irlandais", "gallois", "lituanien", "letton",
        "estonien", "persan", "vietnamien", "hindi", "french", "english", "german", "spanish",
        "italian", "portuguese", "dutch", "greek", "russian", "polish", "czech", "swedish",
        "norwegian", "danish", "finnish", "hungarian", "romanian", "turkish", "arabic", "hebrew",
        "chinese", "japanese", "korean", "ukrainian", "croatian", "serbian", "slovak", "bulgarian",
        "esperanto", "icelandic", "irish", "welsh", "persian", "vietnamese", "französisch",
        "englisch", "deutsch", "spanisch", "italienisch", "portugiesisch", "niederländisch",
        "latein", "griechisch", "russisch", "polnisch", "tschechisch", "schwedisch", "norwegisch",
        "dänisch", "finnisch", "ungarisch", "rumänisch", "türkisch", "arabisch", "hebräisch",
        "chinesisch", "japanisch", "koreanisch", "ukrainisch", "kroatisch", "francés", "inglés",
        "alemán", "español", "italiano", "portugués", "neerlandés", "holandés", "latín", "griego",
        "ruso", "polaco", "checo", "sueco", "noruego", "danés", "finlandés", "húngaro", "rumano",
        "turco", "árabe", "hebreo", "chino", "japonés", "coreano", "ucraniano", "catalán",
        "português", "nederlands", "polski", "русский", "ελληνικά", "українська",
        // Column titles
        "mot", "mots", "terme", "termes", "traduction", "traductions", "sens", "signification",
        "définition", "commentaire", "commentaires", "remarque", "note", "notes", "exemple",
        "exemples", "prononciation", "phonétique", "question", "réponse", "recto", "verso",
        "vocabulaire", "expression", "phrase", "leçon", "numéro", "langue", "id", "word", "words",
        "term", "terms", "translation", "translations", "meaning", "definition", "comment",
        "comments", "example", "examples", "pronunciation", "phonetics", "answer", "front", "back",
        "vocabulary", "sentence", "lesson", "number", "no", "nr", "language", "native", "foreign",
        "source", "target", "wort", "wörter", "begriff", "übersetzung", "bedeutung", "kommentar",
        "anmerkung", "notiz", "beispiel", "aussprache", "frage", "antwort", "vorderseite",
        "rückseite", "vokabel", "vokabeln", "lektion", "nummer", "sprache", "palabra", "palabras",
        "término", "traducción", "significado", "definición", "comentario", "nota", "notas",
        "ejemplo", "pronunciación", "pregunta", "respuesta", "vocabulario", "lección", "número",
        "idioma", "lengua"};
    return kWords.count(word) > 0;
}

// "mot_latin", "Word 2", "German": words of the table, apart from digits and
// punctuation.
bool IsHeaderField(std::string_view field) {
    // Lowered first, so "Français" and "FRANÇAIS" both match the set's "français".
    const std::string lower = LowerLatin(field);
    bool any = false;
    std::size_t i = 0;
    while (i < lower.size()) {
        const auto c = static_cast<unsigned char>(lower[i]);
        // Bytes of 0x80 and above count as letters, so a UTF-8 word such as "français" or
        // "русский" stays whole; only ASCII digits, blanks and punctuation separate words.
        if (c < 0x80 && !(c >= 'a' && c <= 'z')) {
            ++i;
            continue;
        }
        // end stops at the next ASCII non-letter or at the field's end: "mot_latin" gives "mot",
        // then "latin".
        std::size_t end = i;
        while (end < lower.size()) {
            const auto d = static_cast<unsigned char>(lower[end]);
            if (d < 0x80 && !(d >= 'a' && d <= 'z')) break;
            ++end;
        }
        // One word outside the set rejects the whole field: "Word 2" passes, but "Word list" fails
        // on "list".
        if (!IsHeaderWord(std::string_view(lower).substr(i, end - i))) return false;
        any = true;
        i = end;
    }
    // False for a field with no letters at all, such as "12" or "-".
    return any;
}

}  // namespace

std::string LowerLatin(std::string_view s) {
    std::string out = Lower(s);
    // The test i + 1 < size keeps the second byte in range; a 0xC3 at the very end is left as it
    // is.
    for (std::size_t i = 0; i + 1 < out.size(); ++i) {
        const auto b = static_cast<unsigned char>(out[i + 1]);
        // 0xC3 followed by 0x80 to 0x9E is the UTF-8 of U+00C0 to U+00DE. Adding 0x20 to the
        // second byte gives the small letter: "É" (C3 89) becomes "é" (C3 A9). 0x97, the
        // multiplication sign U+00D7, has no small letter and is skipped.
        if (static_cast<unsigned char>(out[i]) == 0xC3 && b >= 0x80 && b <= 0x9E && b != 0x97)
            out[i + 1] = static_cast<char>(b + 0x20);
    }
    return out;
}

bool IsHeader(const std::vector<std::string>& f, const TImportOptions& o) {
    // The two labels are looked for as adjacent fields anywhere in the row, compared exactly, so
    // {"x", label1, label2} is a header too.
    for (std::size_t i = 0; i + 1 < f.size(); ++i) {
        if (f[i] == o.label1 && f[i + 1] == o.label2) return true;
    }
    // A third field equal to kCommentHeader makes the row a header, whatever the first two fields
    // hold.
    if (f.size() >= 3 && f[2] == kCommentHeader) return true;
    int words = 0;
    for (const auto& field : f) {
        // Empty fields neither block nor count: {"Anglais", "", "Français"} is a header with two
        // words.
        if (field.empty()) continue;
        if (!IsHeaderField(field)) return false;
        ++words;
    }
    // At least two title words are needed, so {"note", ""} is not taken as a header.
    return words >= 2;
}

}  // namespace exchange
