/*
 * Turns a field's HTML into the text a browser would show, plus a flag for images and sounds.
 * HtmlToText hands plain text straight to a TWriter. Anything else it parses with Gumbo as a
 * fragment and walks the tree. TWriter appends to the caller's THtmlText and collapses white space
 * through a pending-blank flag, which block tags also set. WithoutSounds works separately: it only
 * cuts "[sound:...]" tags and keeps everything else byte for byte.
 */
#include "Html.h"

#include <gumbo.h>

#include <memory>

namespace exchange {
namespace {

// Tags that start a new line in a browser. Walk puts a blank before and after each one, so
// "<div>a</div><div>b</div>" reads "a b", not "ab".
bool IsBlock(GumboTag tag) {
    switch (tag) {
        case GUMBO_TAG_BR:
        case GUMBO_TAG_DIV:
        case GUMBO_TAG_P:
        case GUMBO_TAG_LI:
        case GUMBO_TAG_UL:
        case GUMBO_TAG_OL:
        case GUMBO_TAG_DL:
        case GUMBO_TAG_DT:
        case GUMBO_TAG_DD:
        case GUMBO_TAG_TABLE:
        case GUMBO_TAG_TR:
        case GUMBO_TAG_TD:
        case GUMBO_TAG_TH:
        case GUMBO_TAG_H1:
        case GUMBO_TAG_H2:
        case GUMBO_TAG_H3:
        case GUMBO_TAG_H4:
        case GUMBO_TAG_H5:
        case GUMBO_TAG_H6:
        case GUMBO_TAG_HR:
        case GUMBO_TAG_PRE:
        case GUMBO_TAG_BLOCKQUOTE:
        case GUMBO_TAG_SECTION:
        case GUMBO_TAG_ARTICLE:
        case GUMBO_TAG_HEADER:
        case GUMBO_TAG_FOOTER:
            return true;
        default:
            return false;
    }
}

// Elements whose content is an image, a sound or another embedded object; Walk sets media and
// skips their children.
bool IsMedia(GumboTag tag) {
    return tag == GUMBO_TAG_IMG || tag == GUMBO_TAG_AUDIO || tag == GUMBO_TAG_VIDEO ||
           tag == GUMBO_TAG_SOURCE || tag == GUMBO_TAG_EMBED || tag == GUMBO_TAG_OBJECT ||
           tag == GUMBO_TAG_SVG;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Writes into out_ and keeps one bit of state, blank_: a blank is owed, and it is written only
// before the next visible character. So no blank appears at the start or the end, and any run of
// white space and breaks gives one blank.
class TWriter {
public:
    explicit TWriter(THtmlText& out) : out_(out) {}

    void Break() { blank_ = true; }

    void Text(std::string_view s) {
        for (const char c : s) {
            if (IsSpace(c)) {
                blank_ = true;
                continue;
            }
            // The empty test drops leading blanks, and a trailing blank is never written because
            // no character follows it: "  a \n b " gives "a b".
            if (blank_ && !out_.text.empty()) out_.text += ' ';
            blank_ = false;
            out_.text += c;
        }
    }

    // Text with Anki's "[sound:file]" left out as a sound.
    void AnkiText(std::string_view s) {
        // Each turn cuts the first "[sound:" together with the first ']' after it. The text before
        // goes out through Text, so blanks on both sides of a sound still collapse into one.
        for (;;) {
            const std::size_t open = s.find("[sound:");
            const std::size_t close =
                open == std::string_view::npos ? open : s.find(']', open);
            // A "[sound:" with no ']' after it is not a sound; the rest is kept as text.
            if (close == std::string_view::npos) return Text(s);
            Text(s.substr(0, open));
            out_.media = true;
            s.remove_prefix(close + 1);
        }
    }

    void Walk(const GumboNode* node) {
        switch (node->type) {
            case GUMBO_NODE_TEXT:
            case GUMBO_NODE_CDATA:
            case GUMBO_NODE_WHITESPACE:
                // Gumbo has already decoded entities in text nodes, so "&amp;" arrives here as
                // "&"; sound tags inside them are cut as in plain text.
                AnkiText(node->v.text.text);
                return;
            case GUMBO_NODE_ELEMENT:
            case GUMBO_NODE_TEMPLATE: {
                const GumboElement& e = node->v.element;
                if (IsMedia(e.tag)) {
                    out_.media = true;
                    return;
                }
                // Script and style content is never shown, so it is dropped along with its
                // children.
                if (e.tag == GUMBO_TAG_SCRIPT || e.tag == GUMBO_TAG_STYLE) return;
                const bool block = IsBlock(e.tag);
                if (block) Break();
                for (unsigned i = 0; i < e.children.length; ++i)
                    Walk(static_cast<const GumboNode*>(e.children.data[i]));
                if (block) Break();
                return;
            }
            case GUMBO_NODE_DOCUMENT:
                for (unsigned i = 0; i < node->v.document.children.length; ++i)
                    Walk(static_cast<const GumboNode*>(node->v.document.children.data[i]));
                return;
            case GUMBO_NODE_COMMENT:
                return;
        }
    }

private:
    THtmlText& out_;
    bool blank_ = false;
};

}  // namespace

THtmlText HtmlToText(std::string_view html) {
    THtmlText result;
    TWriter writer(result);
    // Plain text, most fields, needs no parser.
    if (html.find_first_of("<&") == std::string_view::npos) {
        // Without '<' or '&' the field has no tags and no entities, so AnkiText alone gives what a
        // parse would.
        writer.AnkiText(html);
        return result;
    }
    // A field is parsed as the content of a <div>, as Anki's editor holds it.
    GumboOptions options = kGumboDefaultOptions;
    options.fragment_context = GUMBO_TAG_DIV;
    options.fragment_namespace = GUMBO_NAMESPACE_HTML;
    // The deleter holds options by reference. Because options is declared before output, it is
    // destroyed after it, and it is still there when gumbo_destroy_output runs.
    const auto destroy = [&options](GumboOutput* o) { gumbo_destroy_output(&options, o); };
    const std::unique_ptr<GumboOutput, decltype(destroy)> output(
        gumbo_parse_with_options(&options, html.data(), html.size()), destroy);
    writer.Walk(output->document);
    return result;
}

// The same cut as AnkiText, but with no white-space handling: "a [sound:x.mp3] b" gives "a  b",
// with two blanks, and media set.
THtmlText WithoutSounds(std::string_view text) {
    THtmlText result;
    for (;;) {
        const std::size_t open = text.find("[sound:");
        const std::size_t close = open == std::string_view::npos ? open : text.find(']', open);
        // As in AnkiText, a "[sound:" that is never closed stays in the text.
        if (close == std::string_view::npos) break;
        result.text.append(text.substr(0, open));
        result.media = true;
        text.remove_prefix(close + 1);
    }
    result.text.append(text);
    return result;
}

}  // namespace exchange
