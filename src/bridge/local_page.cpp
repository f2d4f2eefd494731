#include "bridge/local_page.h"

#include "bridge/answer_scripts.h"

namespace pavo {

std::string HtmlTextOf(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      case '\'': escaped += "&#39;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

std::string ScriptStringOf(std::string_view text) {
  const std::string json = JsonTextOf(std::string(text));
  std::string safe;
  safe.reserve(json.size());
  for (char c : json) {
    switch (c) {
      case '<': safe += "\\u003c"; break;
      case '>': safe += "\\u003e"; break;
      case '&': safe += "\\u0026"; break;
      default: safe += c;
    }
  }
  return safe;
}

std::string LocalPageHtml(std::string_view title, std::string_view body_html,
                          std::string_view script) {
  std::string page = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" +
                     HtmlTextOf(title) +
                     "</title>"
                     "<style>body{font:16px system-ui,sans-serif;margin:15vh auto;max-width:32em;"
                     "padding:0 1em;color:#222;background:#fff}"
                     "@media (prefers-color-scheme:dark){body{color:#ddd;background:#222}}"
                     "button{font:inherit;padding:.4em 1.4em}</style></head><body>";
  page.append(body_html);
  if (!script.empty()) page.append("<script>").append(script).append("</script>");
  page.append("</body></html>");
  return page;
}

}  // namespace pavo
