#include "support/semver.h"

#include <algorithm>
#include <charconv>
#include <tuple>

#include "support/text/ascii.h"

namespace pavo {
namespace {

bool IsDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return IsAsciiDigit(c); });
}

bool IsIdentifierChar(char c) { return IsAsciiAlphanumeric(c) || c == '-'; }

Result<std::uint64_t> ParseNumber(std::string_view s, std::string_view what) {
  if (!IsDigits(s)) return Fail(std::string(what) + " is not a number");
  if (s.size() > 1 && s[0] == '0') return Fail(std::string(what) + " has a leading zero");
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size()) {
    return Fail(std::string(what) + " is too large");
  }
  return value;
}

Result<std::vector<std::string>> ParseIdentifiers(std::string_view s, bool numeric_rule,
                                                  std::string_view what) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = s.find('.', start);
    std::string_view id = s.substr(start, dot == std::string_view::npos ? s.npos : dot - start);
    if (id.empty()) return Fail(std::string(what) + " has an empty identifier");
    if (!std::all_of(id.begin(), id.end(), IsIdentifierChar)) {
      return Fail(std::string(what) + " has an invalid character");
    }
    if (numeric_rule && IsDigits(id) && id.size() > 1 && id[0] == '0') {
      return Fail(std::string(what) + " has a numeric identifier with a leading zero");
    }
    out.emplace_back(id);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return out;
}

}  // namespace

Result<SemanticVersion> SemanticVersion::Parse(std::string_view text) {
  SemanticVersion v;
  std::string_view core = text;
  std::size_t plus = core.find('+');
  if (plus != std::string_view::npos) {
    PAVO_ASSIGN_OR_RETURN(v.build,
                          ParseIdentifiers(core.substr(plus + 1), false, "build metadata"));
    core = core.substr(0, plus);
  }
  std::size_t dash = core.find('-');
  if (dash != std::string_view::npos) {
    PAVO_ASSIGN_OR_RETURN(v.pre_release,
                          ParseIdentifiers(core.substr(dash + 1), true, "pre-release"));
    core = core.substr(0, dash);
  }
  std::uint64_t* parts[] = {&v.major, &v.minor, &v.patch};
  const char* names[] = {"major version", "minor version", "patch version"};
  for (int i = 0; i < 3; ++i) {
    std::size_t dot = core.find('.');
    bool last = i == 2;
    if (last != (dot == std::string_view::npos)) {
      return Fail("a version has exactly three numbers separated by \".\"");
    }
    PAVO_ASSIGN_OR_RETURN(*parts[i], ParseNumber(core.substr(0, dot), names[i]));
    core = last ? std::string_view() : core.substr(dot + 1);
  }
  return v;
}

std::string SemanticVersion::ToString() const {
  std::string out =
      std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  auto join = [&out](char lead, const std::vector<std::string>& ids) {
    for (std::size_t i = 0; i < ids.size(); ++i) {
      out += i == 0 ? lead : '.';
      out += ids[i];
    }
  };
  join('-', pre_release);
  join('+', build);
  return out;
}

std::strong_ordering SemanticVersion::operator<=>(const SemanticVersion& other) const {
  if (auto c = std::tie(major, minor, patch) <=> std::tie(other.major, other.minor, other.patch);
      c != 0) {
    return c;
  }
  // A version without pre-release identifiers ranks above one with them.
  if (pre_release.empty() || other.pre_release.empty()) {
    return other.pre_release.size() == 0 && pre_release.size() == 0 ? std::strong_ordering::equal
           : pre_release.empty()                                    ? std::strong_ordering::greater
                                                                    : std::strong_ordering::less;
  }
  for (std::size_t i = 0; i < std::min(pre_release.size(), other.pre_release.size()); ++i) {
    const std::string& a = pre_release[i];
    const std::string& b = other.pre_release[i];
    bool an = IsDigits(a), bn = IsDigits(b);
    if (an && bn) {
      if (a.size() != b.size()) return a.size() <=> b.size();
      if (auto c = a <=> b; c != 0) return c;
    } else if (an != bn) {
      return an ? std::strong_ordering::less : std::strong_ordering::greater;
    } else if (auto c = a <=> b; c != 0) {
      return c;
    }
  }
  return pre_release.size() <=> other.pre_release.size();
}

}  // namespace pavo
