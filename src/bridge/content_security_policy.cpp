#include "bridge/content_security_policy.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>
#include <variant>
#include <vector>

#include "support/os/system.h"
#include "support/text/ascii.h"

namespace pavo {
namespace {

// A policy's pieces lose white space at both ends, a vertical tab included.
std::string_view Trim(std::string_view text) {
  return TrimAscii(text, [](char32_t c) { return IsAsciiWhitespace(c) || c == U'\v'; });
}

// Every single space separates, so "a  b" holds an empty word between.
std::vector<std::string> SplitAtSpaces(std::string_view text) {
  std::vector<std::string> words;
  while (true) {
    const std::size_t space = text.find(' ');
    words.emplace_back(text.substr(0, space));
    if (space == std::string_view::npos) return words;
    text.remove_prefix(space + 1);
  }
}

// Replaces each occurrence of `placeholder`, left to right, by a new nonce
// and returns the nonces in order.
std::vector<std::uint64_t> ReplacePlaceholders(std::string& html, std::string_view placeholder,
                                               const NonceSource& nonce) {
  std::vector<std::uint64_t> nonces;
  std::size_t at = html.find(placeholder);
  if (at == std::string::npos) return nonces;
  std::string out;
  out.reserve(html.size());
  std::size_t copied = 0;
  for (; at != std::string::npos; at = html.find(placeholder, at + placeholder.size())) {
    out.append(html, copied, at - copied);
    nonces.push_back(nonce());
    out += std::to_string(nonces.back());
    copied = at + placeholder.size();
  }
  out.append(html, copied);
  html = std::move(out);
  return nonces;
}

void AddNoncesAndHashes(CspDirectives& directives, const std::string& directive,
                        std::string_view placeholder, CspHash::Kind kind,
                        std::span<const CspHash> hashes, std::string& html,
                        const NonceSource& nonce) {
  const std::vector<std::uint64_t> nonces = ReplacePlaceholders(html, placeholder, nonce);
  const bool has_hash = std::any_of(hashes.begin(), hashes.end(),
                                    [kind](const CspHash& hash) { return hash.kind == kind; });
  if (nonces.empty() && !has_hash) return;
  std::vector<std::string>& sources = directives[directive];
  if (std::find(sources.begin(), sources.end(), "'self'") == sources.end()) {
    sources.emplace_back("'self'");
  }
  for (std::uint64_t n : nonces) sources.push_back("'nonce-" + std::to_string(n) + "'");
  for (const CspHash& hash : hashes) {
    if (hash.kind == kind) sources.push_back(hash.source);
  }
}

}  // namespace

std::uint64_t RandomNonce() {
  std::array<std::uint8_t, 8> bytes;
  os::FillRandom(bytes);
  std::uint64_t value;
  std::memcpy(&value, bytes.data(), sizeof value);
  return value;
}

CspDirectives ParseContentSecurityPolicy(const ContentSecurityPolicy& policy) {
  CspDirectives directives;
  if (const auto* text = std::get_if<std::string>(&policy)) {
    std::string_view rest = *text;
    while (true) {
      const std::size_t semicolon = rest.find(';');
      // A trailing ";" leaves an empty piece; it names no directive.
      const std::string_view piece = Trim(rest.substr(0, semicolon));
      if (!piece.empty()) {
        std::vector<std::string> words = SplitAtSpaces(piece);
        std::string name = std::move(words.front());
        words.erase(words.begin());
        directives[std::move(name)] = std::move(words);
      }
      if (semicolon == std::string_view::npos) break;
      rest.remove_prefix(semicolon + 1);
    }
    return directives;
  }
  for (const auto& [name, entries] : std::get<CspDirectives>(policy)) {
    std::vector<std::string>& sources = directives[name];
    for (const std::string& entry : entries) {
      std::vector<std::string> words = SplitAtSpaces(entry);
      sources.insert(sources.end(), std::make_move_iterator(words.begin()),
                     std::make_move_iterator(words.end()));
    }
  }
  return directives;
}

bool MayModifyDirective(const KeepCspUnmodified& keep, std::string_view directive) {
  if (const bool* flag = std::get_if<bool>(&keep)) return !*flag;
  const auto& kept = std::get<std::vector<std::string>>(keep);
  return std::find(kept.begin(), kept.end(), directive) == kept.end();
}

std::string SerializeCspDirectives(const CspDirectives& directives) {
  std::string out;
  bool first = true;
  for (const auto& [name, sources] : directives) {
    if (!first) out += "; ";
    first = false;
    out += name;
    out += ' ';
    for (std::size_t i = 0; i < sources.size(); ++i) {
      if (i > 0) out += ' ';
      out += sources[i];
    }
  }
  return out;
}

std::string BuildContentSecurityPolicy(const ContentSecurityPolicy& policy,
                                       const KeepCspUnmodified& keep,
                                       std::span<const CspHash> hashes, std::string& html,
                                       const NonceSource& nonce) {
  CspDirectives directives = ParseContentSecurityPolicy(policy);
  if (MayModifyDirective(keep, "script-src")) {
    AddNoncesAndHashes(directives, "script-src", kScriptNoncePlaceholder, CspHash::Kind::kScript,
                       hashes, html, nonce);
  }
  if (MayModifyDirective(keep, "style-src")) {
    AddNoncesAndHashes(directives, "style-src", kStyleNoncePlaceholder, CspHash::Kind::kStyle,
                       hashes, html, nonce);
  }
  return SerializeCspDirectives(directives);
}

}  // namespace pavo
