/*
 * Parses a component's pattern text into parts, and turns parts back into a regular expression or
 * a normalized pattern string. The parser consumes strict tokens from left to right and gathers
 * fixed text in a pending buffer, which goes through the encoding callback as one run before a
 * group with a wildcard, expression or modifier, or at the end. Both generators work from the
 * parts alone and need the options the parts were parsed with, since these set where a segment
 * wildcard stops and which prefix can be written without braces.
 */
#include "support/url_pattern/parser.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>

#include "support/text/ascii.h"
#include "support/url_pattern/tokenizer.h"
#include "support/url_pattern/unicode.h"

namespace pavo::url_pattern_internal {
namespace {

constexpr std::string_view kFullWildcardRegexp = ".*";

// With the delimiter "/" this gives "[^\/]+?". AddPart compares custom expressions with this exact
// text and GeneratePatternString writes it out, so a written segment wildcard parses back as one.
std::string SegmentWildcardRegexp(const PatternOptions& options) {
  return "[^" + EscapeRegexpString(options.delimiter) + "]+?";
}

const char* ModifierText(PartModifier modifier) {
  switch (modifier) {
    case PartModifier::kZeroOrMore: return "*";
    case PartModifier::kOptional: return "?";
    case PartModifier::kOneOrMore: return "+";
    case PartModifier::kNone: break;
  }
  return "";
}

// A UTF-8 code point takes at most four bytes. The cut may split a later one, but only the first
// is used.
std::optional<char32_t> FirstCodePoint(std::string_view text) {
  if (text.empty()) return std::nullopt;
  return DecodeUtf8(text.substr(0, std::min<size_t>(4, text.size()))).code_points.front();
}

class PatternParser {
 public:
  PatternParser(std::vector<Token> tokens, const PatternOptions& options, EncodingCallback encode)
      : tokens_(std::move(tokens)),
        options_(options),
        encode_(encode),
        segment_wildcard_regexp_(SegmentWildcardRegexp(options)) {}

  Result<std::vector<Part>> Run() {
    while (index_ < tokens_.size()) {
      // Taking a character first and then looking for a group lets the character right before the
      // group become its prefix.
      const Token* char_token = TryConsume(TokenType::kChar);
      const Token* name_token = TryConsume(TokenType::kName);
      const Token* regexp_or_wildcard_token = TryConsumeRegexpOrWildcard(name_token);
      if (name_token != nullptr || regexp_or_wildcard_token != nullptr) {
        std::string prefix = char_token != nullptr ? char_token->value : std::string();
        // Only the options' prefix character attaches to the group. With pathname options "/:id"
        // keeps "/" as prefix, while in "a:id" the "a" joins the fixed text before the group.
        if (!prefix.empty() && prefix != options_.prefix) {
          pending_fixed_value_ += prefix;
          prefix.clear();
        }
        PAVO_RETURN_IF_ERROR(MaybeAddPartFromPendingFixedValue());
        const Token* modifier_token = TryConsumeModifier();
        PAVO_RETURN_IF_ERROR(
            AddPart(prefix, name_token, regexp_or_wildcard_token, "", modifier_token));
        continue;
      }
      // The character was already consumed above, so it has to be added here or it would be lost.
      const Token* fixed_token = char_token;
      if (fixed_token == nullptr) fixed_token = TryConsume(TokenType::kEscapedChar);
      if (fixed_token != nullptr) {
        pending_fixed_value_ += fixed_token->value;
        continue;
      }
      if (TryConsume(TokenType::kOpen) != nullptr) {
        // A group holds text, at most one name or expression, then text. A nested "{" stops
        // ConsumeText and so ends in the failure below.
        const std::string prefix = ConsumeText();
        name_token = TryConsume(TokenType::kName);
        regexp_or_wildcard_token = TryConsumeRegexpOrWildcard(name_token);
        const std::string suffix = ConsumeText();
        if (TryConsume(TokenType::kClose) == nullptr) return Fail("a '{' group is not closed");
        const Token* modifier_token = TryConsumeModifier();
        PAVO_RETURN_IF_ERROR(
            AddPart(prefix, name_token, regexp_or_wildcard_token, suffix, modifier_token));
        continue;
      }
      PAVO_RETURN_IF_ERROR(MaybeAddPartFromPendingFixedValue());
      // No token was consumed on this path, so index_ still points at the offending one. A
      // modifier after plain text fails here, as in "a+", because it needs a group to apply to.
      if (TryConsume(TokenType::kEnd) == nullptr) {
        return Fail("unexpected '" + tokens_[index_].value + "' in pattern");
      }
    }
    return std::move(parts_);
  }

 private:
  // The returned pointer stays valid because tokens_ is not changed during the parse.
  const Token* TryConsume(TokenType type) {
    if (index_ >= tokens_.size() || tokens_[index_].type != type) return nullptr;
    return &tokens_[index_++];
  }

  // An asterisk is a modifier only after a group, so in "**" the first is the wildcard and the
  // second its modifier.
  const Token* TryConsumeModifier() {
    const Token* token = TryConsume(TokenType::kOtherModifier);
    if (token != nullptr) return token;
    return TryConsume(TokenType::kAsterisk);
  }

  // After a name an asterisk is left alone, so that ":id*" reads as a repeated name and not as a
  // name followed by a wildcard.
  const Token* TryConsumeRegexpOrWildcard(const Token* name_token) {
    const Token* token = TryConsume(TokenType::kRegexp);
    if (name_token == nullptr && token == nullptr) token = TryConsume(TokenType::kAsterisk);
    return token;
  }

  std::string ConsumeText() {
    std::string result;
    while (true) {
      const Token* token = TryConsume(TokenType::kChar);
      if (token == nullptr) token = TryConsume(TokenType::kEscapedChar);
      if (token == nullptr) break;
      result += token->value;
    }
    return result;
  }

  // Encodes the whole run at once, since canonicalizing it piece by piece could give another
  // result.
  Result<void> MaybeAddPartFromPendingFixedValue() {
    if (pending_fixed_value_.empty()) return {};
    Part part;
    part.type = PartType::kFixedText;
    PAVO_ASSIGN_OR_RETURN(part.value, encode_(pending_fixed_value_));
    pending_fixed_value_.clear();
    parts_.push_back(std::move(part));
    return {};
  }

  Result<void> AddPart(const std::string& prefix, const Token* name_token,
                       const Token* regexp_or_wildcard_token, const std::string& suffix,
                       const Token* modifier_token) {
    PartModifier modifier = PartModifier::kNone;
    if (modifier_token != nullptr) {
      if (modifier_token->value == "?") {
        modifier = PartModifier::kOptional;
      } else if (modifier_token->value == "*") {
        modifier = PartModifier::kZeroOrMore;
      } else if (modifier_token->value == "+") {
        modifier = PartModifier::kOneOrMore;
      }
    }
    // Without a name or expression in between, ConsumeText has put all the text into the prefix,
    // so the suffix is empty. "a{b}c" thus ends up as the single run "abc".
    if (name_token == nullptr && regexp_or_wildcard_token == nullptr &&
        modifier == PartModifier::kNone) {
      // A plain "{text}" group joins the surrounding fixed text.
      pending_fixed_value_ += prefix;
      return {};
    }
    PAVO_RETURN_IF_ERROR(MaybeAddPartFromPendingFixedValue());
    if (name_token == nullptr && regexp_or_wildcard_token == nullptr) {
      // "{text}?": fixed text with a modifier stands alone.
      if (prefix.empty()) return {};
      Part part;
      part.type = PartType::kFixedText;
      PAVO_ASSIGN_OR_RETURN(part.value, encode_(prefix));
      part.modifier = modifier;
      parts_.push_back(std::move(part));
      return {};
    }

    std::string regexp_value;
    if (regexp_or_wildcard_token == nullptr) {
      regexp_value = segment_wildcard_regexp_;
    } else if (regexp_or_wildcard_token->type == TokenType::kAsterisk) {
      regexp_value = kFullWildcardRegexp;
    } else {
      regexp_value = regexp_or_wildcard_token->value;
    }
    // Sorted by text, so "(.*)" becomes the same part as "*". The value is cleared for wildcards
    // because the generators rebuild it from the type.
    PartType type = PartType::kRegexp;
    if (regexp_value == segment_wildcard_regexp_) {
      type = PartType::kSegmentWildcard;
      regexp_value.clear();
    } else if (regexp_value == kFullWildcardRegexp) {
      type = PartType::kFullWildcard;
      regexp_value.clear();
    }

    std::string name;
    if (name_token != nullptr) {
      name = name_token->value;
    } else if (regexp_or_wildcard_token != nullptr) {
      name = std::to_string(next_numeric_name_++);
    }
    for (const Part& part : parts_) {
      if (part.name == name) return Fail("duplicate group name '" + name + "'");
    }

    Part part;
    // Only the prefix and suffix are canonicalized; a custom expression keeps its text as written.
    PAVO_ASSIGN_OR_RETURN(part.prefix, encode_(prefix));
    PAVO_ASSIGN_OR_RETURN(part.suffix, encode_(suffix));
    part.type = type;
    part.value = std::move(regexp_value);
    part.modifier = modifier;
    part.name = std::move(name);
    parts_.push_back(std::move(part));
    return {};
  }

  std::vector<Token> tokens_;
  // Held by reference, so the options must outlive the parser.
  const PatternOptions& options_;
  EncodingCallback encode_;
  std::string segment_wildcard_regexp_;
  std::vector<Part> parts_;
  std::string pending_fixed_value_;
  size_t index_ = 0;
  int next_numeric_name_ = 0;
};

}  // namespace

PatternOptions DefaultPatternOptions() { return PatternOptions{"", "", false}; }
PatternOptions HostnamePatternOptions() { return PatternOptions{".", "", false}; }
// With "/" as prefix the slash belongs to the group, so "/:id?" makes the slash optional along
// with the name.
PatternOptions PathnamePatternOptions() { return PatternOptions{"/", "/", false}; }

Result<std::vector<Part>> ParsePatternString(std::string_view input, const PatternOptions& options,
                                             EncodingCallback encode) {
  return Tokenize(input, TokenizePolicy::kStrict).and_then([&](std::vector<Token> tokens) {
    return PatternParser(std::move(tokens), options, encode).Run();
  });
}

GeneratedRegExp GenerateRegularExpression(const std::vector<Part>& parts,
                                          const PatternOptions& options) {
  GeneratedRegExp out;
  std::string& result = out.source;
  // The anchors make the expression match the whole input, not a piece of it.
  result = "^";
  for (const Part& part : parts) {
    if (part.type == PartType::kFixedText) {
      if (part.modifier == PartModifier::kNone) {
        result += EscapeRegexpString(part.value);
      } else {
        result += "(?:" + EscapeRegexpString(part.value) + ")" + ModifierText(part.modifier);
      }
      continue;
    }
    // One name goes with the one capturing group written below for this part; the other
    // parentheses added here are "(?:", which keeps names and captures in step.
    out.names.push_back(part.name);
    std::string regexp_value = part.value;
    if (part.type == PartType::kSegmentWildcard) {
      regexp_value = SegmentWildcardRegexp(options);
    } else if (part.type == PartType::kFullWildcard) {
      regexp_value = kFullWildcardRegexp;
    }
    const bool repeating =
        part.modifier == PartModifier::kZeroOrMore || part.modifier == PartModifier::kOneOrMore;
    // A repeated group needs the outer parentheses: "(x)*" would capture just the last repetition,
    // while "((?:x)*)" captures them all.
    if (part.prefix.empty() && part.suffix.empty()) {
      if (!repeating) {
        result += "(" + regexp_value + ")" + ModifierText(part.modifier);
      } else {
        result += "((?:" + regexp_value + ")" + ModifierText(part.modifier) + ")";
      }
      continue;
    }
    const std::string prefix = EscapeRegexpString(part.prefix);
    const std::string suffix = EscapeRegexpString(part.suffix);
    if (!repeating) {
      result +=
          "(?:" + prefix + "(" + regexp_value + ")" + suffix + ")" + ModifierText(part.modifier);
      continue;
    }
    // The prefix and suffix separate the repetitions but are not captured
    // around them.
    result += "(?:" + prefix + "((?:" + regexp_value + ")(?:" + suffix + prefix +
              "(?:" + regexp_value + "))*)" + suffix + ")";
    // The expression above already demands one repetition, so "zero or more" makes it optional as
    // a whole. For "/:p+" it captures "a/b" from "/a/b".
    if (part.modifier == PartModifier::kZeroOrMore) result += "?";
  }
  result += "$";
  return out;
}

// Adds braces and escapes where the plain form would parse back into different parts.
std::string GeneratePatternString(const std::vector<Part>& parts, const PatternOptions& options) {
  std::string result;
  for (size_t index = 0; index < parts.size(); ++index) {
    const Part& part = parts[index];
    const Part* previous = index > 0 ? &parts[index - 1] : nullptr;
    const Part* next = index + 1 < parts.size() ? &parts[index + 1] : nullptr;
    if (part.type == PartType::kFixedText) {
      if (part.modifier == PartModifier::kNone) {
        result += EscapePatternString(part.value);
      } else {
        result += "{" + EscapePatternString(part.value) + "}" + ModifierText(part.modifier);
      }
      continue;
    }
    // A name starting with a digit was numbered by the parser; it is not written out, as parsing
    // numbers the group again.
    const bool custom_name = !part.name.empty() && !IsAsciiDigit(part.name[0]);
    // Outside braces the parser attaches no suffix and no prefix but the options' own, so anything
    // else needs braces.
    bool needs_grouping =
        !part.suffix.empty() || (!part.prefix.empty() && part.prefix != options.prefix);
    if (!needs_grouping && custom_name && part.type == PartType::kSegmentWildcard &&
        part.modifier == PartModifier::kNone && next != nullptr && next->prefix.empty() &&
        next->suffix.empty()) {
      // Keep a following name character from reading as part of the name.
      if (next->type == PartType::kFixedText) {
        // ":id" followed by the text "s" becomes "{:id}s", since ":ids" would be a longer name.
        const std::optional<char32_t> first = FirstCodePoint(next->value);
        needs_grouping = first && IsValidNameCodePoint(*first, false);
      } else {
        // An unnamed group such as "(x)" right after ":id" would be read as the expression of that
        // name, so this gives "{:id}(x)".
        needs_grouping = !next->name.empty() && IsAsciiDigit(next->name[0]);
      }
    }
    // Fixed text ending in the prefix character would lend it to this group: the text "/" and a
    // prefixless ":id" are written "/{:id}", because "/:id" would take the slash as prefix.
    if (!needs_grouping && part.prefix.empty() && previous != nullptr &&
        previous->type == PartType::kFixedText && !previous->value.empty() &&
        !options.prefix.empty() && previous->value.back() == options.prefix[0]) {
      needs_grouping = true;
    }
    if (needs_grouping) result += "{";
    result += EscapePatternString(part.prefix);
    if (custom_name) result += ":" + part.name;
    if (part.type == PartType::kRegexp) {
      result += "(" + part.value + ")";
    } else if (part.type == PartType::kSegmentWildcard && !custom_name) {
      result += "(" + SegmentWildcardRegexp(options) + ")";
    } else if (part.type == PartType::kFullWildcard) {
      // Right after a group without a modifier, "*" would be read as that group's modifier. So
      // ":a" followed by a wildcard is written "{:a}(.*)".
      if (!custom_name &&
          (previous == nullptr || previous->type == PartType::kFixedText ||
           previous->modifier != PartModifier::kNone || needs_grouping || !part.prefix.empty())) {
        result += "*";
      } else {
        result += "(" + std::string(kFullWildcardRegexp) + ")";
      }
    }
    // The backslash ends the name: with the suffix "s" this gives "{:id\s}", where "{:ids}" would
    // name the group "ids".
    if (part.type == PartType::kSegmentWildcard && custom_name && !part.suffix.empty()) {
      const std::optional<char32_t> first = FirstCodePoint(part.suffix);
      if (first && IsValidNameCodePoint(*first, false)) result += "\\";
    }
    result += EscapePatternString(part.suffix);
    if (needs_grouping) result += "}";
    result += ModifierText(part.modifier);
  }
  return result;
}

// Going byte by byte works for UTF-8, as the bytes of a multibyte character are all above the
// ASCII range.
std::string EscapePatternString(std::string_view input) {
  std::string result;
  result.reserve(input.size());
  for (char c : input) {
    switch (c) {
      case '+':
      case '*':
      case '?':
      case ':':
      case '{':
      case '}':
      case '(':
      case ')':
      case '\\': result.push_back('\\'); break;
      default: break;
    }
    result.push_back(c);
  }
  return result;
}

// "/" is escaped too, so a custom "[^/]+?" differs from the generated "[^\/]+?" and stays a custom
// expression.
std::string EscapeRegexpString(std::string_view input) {
  std::string result;
  result.reserve(input.size());
  for (char c : input) {
    switch (c) {
      case '.':
      case '+':
      case '*':
      case '?':
      case '^':
      case '$':
      case '{':
      case '}':
      case '(':
      case ')':
      case '[':
      case ']':
      case '|':
      case '/':
      case '\\': result.push_back('\\'); break;
      default: break;
    }
    result.push_back(c);
  }
  return result;
}

}  // namespace pavo::url_pattern_internal
