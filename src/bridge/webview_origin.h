// The origin a web view's local responses name in Access-Control-Allow-Origin.
// Computed once from the web view's start URL when the web view is created,
// so that the page it was opened for may fetch from the local origin.
#pragma once

#include <string>
#include <string_view>

#include "support/url/url.h"

namespace pavo {

class WebviewOrigin {
 public:
  // `webview_scheme` is "http", or "https" for a web view that serves its
  // local protocols securely.
  static WebviewOrigin FromStartUrl(const Url& start_url, std::string_view webview_scheme);

  const std::string& text() const { return text_; }

 private:
  explicit WebviewOrigin(std::string text) : text_(std::move(text)) {}

  std::string text_;
};

}  // namespace pavo
