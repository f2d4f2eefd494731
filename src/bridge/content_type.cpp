#include "bridge/content_type.h"

#include <algorithm>

#include "support/mime/mime_sniffer.h"

namespace pavo {
namespace {

struct ExtensionType {
  std::string_view extension;
  std::string_view content_type;
};

constexpr ExtensionType kExtensionTypes[] = {
    {"css", "text/css"},
    {"less", "text/css"},
    {"sass", "text/css"},
    {"styl", "text/css"},
    {"csv", "text/csv"},
    {"html", "text/html"},
    {"ico", "image/vnd.microsoft.icon"},
    {"js", "text/javascript"},
    {"mjs", "text/javascript"},
    {"json", "application/json"},
    {"jsonld", "application/ld+json"},
    {"mp4", "video/mp4"},
    {"bin", "application/octet-stream"},
    {"rtf", "application/rtf"},
    {"svg", "image/svg+xml"},
    {"txt", "text/plain"},
};

}  // namespace

std::string_view ContentTypeForExtension(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  const std::string_view extension = dot == std::string_view::npos ? path : path.substr(dot + 1);
  for (const ExtensionType& entry : kExtensionTypes) {
    if (entry.extension == extension) return entry.content_type;
  }
  return "text/html";
}

std::string_view DecideContentType(std::string_view path, std::span<const std::uint8_t> body) {
  if (path.ends_with(".svg")) return ContentTypeForExtension(path);
  const auto sniffed = SniffMimeType(body.first(std::min(body.size(), kMimeSniffLength)));
  if (sniffed && *sniffed != "text/plain") return *sniffed;
  return ContentTypeForExtension(path);
}

}  // namespace pavo
