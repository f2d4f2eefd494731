// HTTP request and response records as the hosts hand them to the core and
// take them back. Header names compare without regard to ASCII case.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/text/ascii.h"

namespace pavo {

class HttpHeaders {
 public:
  using Entry = std::pair<std::string, std::string>;

  // The first value under this name, if any.
  std::optional<std::string_view> Get(std::string_view name) const;
  // Replaces every value under this name by one value, kept in place of the
  // first one (appended when the name is new).
  void Set(std::string_view name, std::string_view value);
  void Append(std::string_view name, std::string_view value);
  void Remove(std::string_view name);

  const std::vector<Entry>& entries() const { return entries_; }
  bool empty() const { return entries_.empty(); }

 private:
  std::vector<Entry> entries_;
};

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  HttpHeaders headers;
  std::vector<std::uint8_t> body;
};

struct HttpResponse {
  std::uint16_t status = 200;
  HttpHeaders headers;
  std::vector<std::uint8_t> body;

  static HttpResponse Text(std::uint16_t status, std::string_view content_type,
                           std::string_view body);
};

// True when every byte is visible ASCII or tab, as header values must be
// for the bridge to read them as text.
bool IsVisibleAscii(std::string_view value);

}  // namespace pavo
