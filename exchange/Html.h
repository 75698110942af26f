// The text of a field that Anki keeps as HTML, read with Gumbo.
#pragma once

#include <string>
#include <string_view>

namespace exchange {

struct THtmlText {
    std::string text;
    // The field held an image or a sound (Anki's "[sound:...]").
    bool media = false;
};

// What a browser shows of `html`: tags gone, every entity decoded, a blank
// between blocks (<div>, <p>, <li>, <br>, ...), runs of white space as one
// blank, none at either end; images and sounds left out.
THtmlText HtmlToText(std::string_view html);
// A field of Anki's with HTML off: markup stays as it is; only the sounds go.
THtmlText WithoutSounds(std::string_view text);

}  // namespace exchange
