#include "support/download_name.h"

#include "support/text/utf8.h"

namespace pavo {
namespace {

constexpr std::string_view kFallbackName = "download";
// An extension longer than this is part of the name, not an extension.
constexpr std::size_t kMaxExtensionBytes = 16;

// Where the extension starts (at its dot), or the end of the name.
std::size_t ExtensionStart(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || name.size() - dot > kMaxExtensionBytes) {
    return name.size();
  }
  return dot;
}

// The longest prefix of `text` of at most `bytes` bytes that ends between
// two code points.
std::string_view Utf8Prefix(std::string_view text, std::size_t bytes) {
  std::size_t end = 0;
  while (end < text.size()) {
    const std::size_t next = end + DecodeUtf8Unit(text, end).length;
    if (next > bytes) break;
    end = next;
  }
  return text.substr(0, end);
}

bool Trimmable(char c) { return c == '.' || c == ' '; }

}  // namespace

std::string SafeDownloadName(std::string_view suggested) {
  // Only the last segment: a name never climbs out of the folder.
  if (const std::size_t slash = suggested.find_last_of("/\\"); slash != std::string_view::npos) {
    suggested.remove_prefix(slash + 1);
  }
  const std::string valid = ReplaceInvalidUtf8(suggested);
  std::string name;
  for (std::size_t pos = 0; pos < valid.size();) {
    const Utf8Unit unit = DecodeUtf8Unit(valid, pos);
    const char32_t c = unit.code_point;
    const bool control = c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0x202E ||
                         c == 0x202D || c == 0x2066 || c == 0x2067 || c == 0x2068 || c == 0x2069 ||
                         c == 0x202A || c == 0x202B || c == 0x202C;
    if (control) {
      name += '_';
    } else {
      name.append(valid, pos, unit.length);
    }
    pos += unit.length;
  }
  std::size_t first = 0;
  while (first < name.size() && Trimmable(name[first])) ++first;
  name.erase(0, first);
  while (!name.empty() && Trimmable(name.back())) name.pop_back();
  if (name.size() > kMaxDownloadNameBytes) {
    const std::size_t extension = ExtensionStart(name);
    const std::string suffix = name.substr(extension);
    std::string stem(Utf8Prefix(std::string_view(name).substr(0, extension),
                                kMaxDownloadNameBytes - suffix.size()));
    while (!stem.empty() && Trimmable(stem.back())) stem.pop_back();
    name = stem + suffix;
  }
  if (name.empty()) return std::string(kFallbackName);
  return name;
}

std::string NumberedDownloadName(std::string_view name, unsigned number) {
  if (number == 0) return std::string(name);
  const std::size_t extension = ExtensionStart(name);
  return std::string(name.substr(0, extension)) + " (" + std::to_string(number) + ")" +
         std::string(name.substr(extension));
}

}  // namespace pavo
