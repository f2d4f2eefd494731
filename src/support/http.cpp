#include "support/http.h"

#include <algorithm>

namespace pavo {

std::optional<std::string_view> HttpHeaders::Get(std::string_view name) const {
  for (const auto& [key, value] : entries_) {
    if (EqualsIgnoreAsciiCase(key, name)) return std::string_view(value);
  }
  return std::nullopt;
}

void HttpHeaders::Set(std::string_view name, std::string_view value) {
  auto first = std::find_if(entries_.begin(), entries_.end(),
                            [&](const Entry& e) { return EqualsIgnoreAsciiCase(e.first, name); });
  if (first == entries_.end()) {
    entries_.emplace_back(std::string(name), std::string(value));
    return;
  }
  first->second.assign(value);
  entries_.erase(
      std::remove_if(std::next(first), entries_.end(),
                     [&](const Entry& e) { return EqualsIgnoreAsciiCase(e.first, name); }),
      entries_.end());
}

void HttpHeaders::Append(std::string_view name, std::string_view value) {
  entries_.emplace_back(std::string(name), std::string(value));
}

void HttpHeaders::Remove(std::string_view name) {
  entries_.erase(
      std::remove_if(entries_.begin(), entries_.end(),
                     [&](const Entry& e) { return EqualsIgnoreAsciiCase(e.first, name); }),
      entries_.end());
}

HttpResponse HttpResponse::Text(std::uint16_t status, std::string_view content_type,
                                std::string_view body) {
  HttpResponse response;
  response.status = status;
  response.headers.Set("Content-Type", content_type);
  response.body.assign(body.begin(), body.end());
  return response;
}

bool IsVisibleAscii(std::string_view value) {
  return std::all_of(value.begin(), value.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return u == '\t' || (u >= 0x20 && u < 0x7f);
  });
}

}  // namespace pavo
