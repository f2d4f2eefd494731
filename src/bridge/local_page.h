// The small pages a window shows by itself in place of a document it could
// not show (the web engine failed, the server could not be reached, its
// certificate was not trusted). They are loaded under the URL that failed,
// so they get the bridge any document of that URL gets and nothing more;
// whatever they show of a URL is text, and a URL they navigate to is
// written into their script as data.
#pragma once

#include <string>
#include <string_view>

namespace pavo {

// `text` with the characters that mean markup in HTML replaced by their
// character references, to stand in an element's content or an attribute.
std::string HtmlTextOf(std::string_view text);

// A JSON string that may stand inside a <script> element: nothing in it can
// end the element or open a comment.
std::string ScriptStringOf(std::string_view text);

// One whole page in the product's look: `title` (text), `body_html` (the
// caller's own markup) and `script` (the caller's own code, run at the end
// of the body; none when empty).
std::string LocalPageHtml(std::string_view title, std::string_view body_html,
                          std::string_view script = {});

}  // namespace pavo
