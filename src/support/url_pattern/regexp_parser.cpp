/*
 * Turns the text of a regular expression into a syntax tree by recursive descent, reading code
 * points left to right. Disjunctions hold alternatives, alternatives hold terms, and a term is an
 * assertion or an atom with an optional quantifier; groups and lookarounds lead back to the
 * disjunction. Character classes are worked out to code point sets while parsing, so the tree
 * holds just an index into a side list. Group references are resolved once the whole source has
 * been read. The first error ends the parse and travels up as a null node or false.
 */
#include "support/url_pattern/regexp_syntax.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

#include "support/text/ascii.h"
#include "support/url_pattern/unicode.h"

namespace pavo::url_pattern_internal::regexp {
namespace {

// Deeper nesting is refused before it can exhaust the stack.
constexpr size_t kMaxNesting = 64;

// Serves one parse: the position, the group tables and the error are not reset. A null node means
// error_ is set, and so does false from the Parse methods, save ParseDecimal and ParseClassEscape,
// which also use it for "not here".
class Parser {
 public:
  Parser(std::u32string_view source, bool ignore_case)
      : source_(source), ignore_case_(ignore_case) {}

  NodePtr Parse() {
    NodePtr root = ParseDisjunction();
    if (!root) return nullptr;
    // The disjunction stops at the end of the source or at a ')' that no open group claims, so
    // leftover text means the latter.
    if (pos_ < source_.size()) return Error("unmatched ')'");
    // Done only now because a reference may come before its group, as in \k<x>(?<x>a). The raw
    // pointers still hold, since moving a NodePtr leaves the node itself in place.
    for (Node* backreference : backreferences_) {
      if (!backreference->group_name.empty()) {
        // The index in group_names_ is the group number. The name sought is not empty, so it
        // cannot hit the blank entries of group 0 and the unnamed groups.
        auto it = std::find(group_names_.begin(), group_names_.end(), backreference->group_name);
        if (it == group_names_.end()) return Error("reference to an unknown group name");
        backreference->group = static_cast<int>(it - group_names_.begin());
      } else if (backreference->group > group_count_) {
        return Error("reference to a group that does not exist");
      }
    }
    return root;
  }

  // The whole expression parsed, or the first error met.
  Result<ParsedRegExp> ParseAll() && {
    NodePtr root = Parse();
    if (!root) return ::pavo::Fail(std::move(error_));
    return ParsedRegExp{std::move(root), group_count_, std::move(sets_)};
  }

 private:
  NodePtr Error(std::string message) {
    // The first message wins. Callers may add a broader one on the way up, as the range check in
    // ParseClassContents does, and it must not replace the precise cause.
    if (error_.empty()) error_ = std::move(message);
    return nullptr;
  }
  bool Fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
    return false;
  }

  bool AtEnd() const { return pos_ >= source_.size(); }
  // Past the end this gives kNoChar, so callers can look several characters ahead without a bounds
  // check.
  char32_t Peek(size_t ahead = 0) const {
    return pos_ + ahead < source_.size() ? source_[pos_ + ahead] : kNoChar;
  }
  bool Eat(char32_t c) {
    if (Peek() != c) return false;
    ++pos_;
    return true;
  }

  NodePtr ParseDisjunction() {
    // ParseClass counts on the same depth_, so a class inside groups draws on the same limit. The
    // outermost call takes level 1, which leaves 63 for nested groups. Error paths leave depth_
    // raised, which has no effect because the parse is over.
    if (++depth_ > kMaxNesting) return Error("regular expression nested too deeply");
    NodePtr first = ParseAlternative();
    if (!first) return nullptr;
    NodePtr result;
    if (Peek() != '|') {
      result = std::move(first);
    } else {
      result = MakeNode(Node::Kind::kAlternation);
      result->children.push_back(std::move(first));
      while (Eat('|')) {
        NodePtr next = ParseAlternative();
        if (!next) return nullptr;
        result->children.push_back(std::move(next));
      }
    }
    --depth_;
    return result;
  }

  NodePtr ParseAlternative() {
    // An empty alternative is legal: "a|" yields an alternation whose second child is a sequence
    // without children.
    NodePtr sequence = MakeNode(Node::Kind::kSequence);
    while (!AtEnd() && Peek() != '|' && Peek() != ')') {
      NodePtr term = ParseTerm();
      if (!term) return nullptr;
      sequence->children.push_back(std::move(term));
    }
    return sequence;
  }

  bool IsQuantifierStart() const {
    const char32_t c = Peek();
    return c == '*' || c == '+' || c == '?' || c == '{';
  }

  // Wraps the assertions, which take no quantifier: ^* and (?=a)+ are errors.
  NodePtr Unquantifiable(NodePtr node) {
    if (IsQuantifierStart()) return Error("nothing to repeat");
    return node;
  }

  NodePtr ParseTerm() {
    const char32_t c = Peek();
    if (c == '^') {
      ++pos_;
      return Unquantifiable(MakeNode(Node::Kind::kAssertStart));
    }
    if (c == '$') {
      ++pos_;
      return Unquantifiable(MakeNode(Node::Kind::kAssertEnd));
    }
    if (c == '\\' && (Peek(1) == 'b' || Peek(1) == 'B')) {
      const bool boundary = Peek(1) == 'b';
      pos_ += 2;
      return Unquantifiable(
          MakeNode(boundary ? Node::Kind::kWordBoundary : Node::Kind::kNotWordBoundary));
    }
    if (c == '(' && Peek(1) == '?') {
      const bool ahead = Peek(2) == '=' || Peek(2) == '!';
      // "(?<" opens a lookbehind only when '=' or '!' comes next. Otherwise it starts a named
      // group, and pos_ is left untouched for ParseGroup.
      const bool behind = Peek(2) == '<' && (Peek(3) == '=' || Peek(3) == '!');
      if (ahead || behind) {
        pos_ += behind ? 4 : 3;
        NodePtr look = MakeNode(Node::Kind::kLookaround);
        look->behind = behind;
        // pos_ is now past the opening "(?=" or "(?<!", so the character just before it tells the
        // two signs apart.
        look->negative = source_[pos_ - 1] == '!';
        NodePtr body = ParseDisjunction();
        if (!body) return nullptr;
        if (!Eat(')')) return Error("unterminated group");
        look->children.push_back(std::move(body));
        return Unquantifiable(std::move(look));
      }
    }
    // Groups are numbered as they open, so the counts before and after the atom enclose the groups
    // inside it. In (a)(b(c))* the repeated atom starts with the count at 1 and ends with it at 3,
    // giving the range [2, 4). An atom without groups gives an empty range.
    const int groups_before = group_count_;
    NodePtr atom = ParseAtom();
    if (!atom) return nullptr;
    if (!IsQuantifierStart()) return atom;

    int min = 0;
    int max = -1;
    switch (Peek()) {
      case '*': ++pos_; break;
      case '+':
        ++pos_;
        min = 1;
        break;
      case '?':
        ++pos_;
        max = 1;
        break;
      default:
        if (!ParseBraceQuantifier(&min, &max)) return nullptr;
    }
    NodePtr repeat = MakeNode(Node::Kind::kRepeat);
    repeat->min = min;
    repeat->max = max;
    // A '?' right after the quantifier makes it lazy. It has to be eaten before the check for a
    // second quantifier below, or a+? would be refused like a++.
    repeat->greedy = !Eat('?');
    repeat->first_group = groups_before + 1;
    repeat->end_group = group_count_ + 1;
    repeat->children.push_back(std::move(atom));
    if (IsQuantifierStart()) return Error("nothing to repeat");
    return repeat;
  }

  // Reads a decimal number, saturating instead of overflowing.
  bool ParseDecimal(int* value) {
    if (!IsAsciiDigit(Peek())) return false;
    int64_t n = 0;
    while (IsAsciiDigit(Peek())) {
      // n is at most the largest int before each step, so n * 10 + 9 fits in 64 bits. Once the cap
      // is reached, further digits are consumed and leave it there.
      n = std::min<int64_t>(n * 10 + (Peek() - '0'), std::numeric_limits<int>::max());
      ++pos_;
    }
    *value = static_cast<int>(n);
    return true;
  }

  // {3} gives 3 to 3, {3,} gives 3 with no upper bound, and {3,5} gives 3 to 5. {,5} fails because
  // the lower bound is required.
  bool ParseBraceQuantifier(int* min, int* max) {
    ++pos_;  // '{'
    if (!ParseDecimal(min)) return Fail("incomplete quantifier");
    *max = *min;
    if (Eat(',')) {
      *max = -1;
      if (Peek() != '}' && !ParseDecimal(max)) return Fail("incomplete quantifier");
    }
    if (!Eat('}')) return Fail("incomplete quantifier");
    // -1 stands for unbounded and has to skip the comparison, or {3,} would count as out of order.
    if (*max != -1 && *max < *min) return Fail("numbers out of order in quantifier");
    return true;
  }

  NodePtr ParseAtom() {
    const char32_t c = Peek();
    switch (c) {
      case '.': ++pos_; return MakeNode(Node::Kind::kAny);
      case '(': return ParseGroup();
      case '[': {
        CharSet set;
        if (!ParseClass(&set)) return nullptr;
        return SetNode(std::move(set));
      }
      case '\\': return ParseAtomEscape();
      case '*':
      case '+':
      case '?':
      case '{': return Error("nothing to repeat");
      case ')':
      case ']':
      case '}':
      case '|': return Error("lone quantifier brackets");
      default: ++pos_; return CharNode(c);
    }
  }

  NodePtr CharNode(char32_t c) {
    NodePtr node = MakeNode(Node::Kind::kChar);
    node->ch = c;
    return node;
  }

  NodePtr SetNode(CharSet set) {
    NodePtr node = MakeNode(Node::Kind::kSet);
    // The size before the push is the slot the set is about to take. An index, unlike a pointer,
    // stays valid when sets_ reallocates.
    node->set_index = static_cast<int>(sets_.size());
    sets_.push_back(std::move(set));
    return node;
  }

  NodePtr ParseGroup() {
    ++pos_;  // '('
    int group = 0;
    if (Eat('?')) {
      if (Eat(':')) {
        group = 0;
      } else if (Eat('<')) {
        std::string name;
        if (!ParseGroupName(&name)) return nullptr;
        // Names are unique across the whole expression, even between alternatives: (?<x>a)|(?<x>b)
        // is refused.
        if (std::find(group_names_.begin(), group_names_.end(), name) != group_names_.end()) {
          return Error("duplicate group name");
        }
        // The number is taken before the body is parsed, so an outer group comes before the groups
        // inside it. Both capturing branches resize group_names_ to keep one entry per number,
        // blank for an unnamed group.
        group = ++group_count_;
        group_names_.resize(group_count_ + 1);
        group_names_[group] = std::move(name);
      } else {
        return Error("invalid group");
      }
    } else {
      group = ++group_count_;
      group_names_.resize(group_count_ + 1);
    }
    NodePtr body = ParseDisjunction();
    if (!body) return nullptr;
    if (!Eat(')')) return Error("unterminated group");
    NodePtr node = MakeNode(Node::Kind::kGroup);
    node->group = group;
    node->children.push_back(std::move(body));
    return node;
  }

  // After "<": an identifier, then ">".
  bool ParseGroupName(std::string* name) {
    bool first = true;
    while (!AtEnd() && Peek() != '>') {
      const char32_t c = Peek();
      if (first ? !IsIdentifierStart(c) : !IsIdentifierPart(c)) return Fail("invalid group name");
      AppendUtf8(c, *name);
      ++pos_;
      first = false;
    }
    // `first` is still true if no character was read, which rejects "<>". Parse depends on this,
    // since it takes a blank group_name to mean a reference by number.
    if (first || !Eat('>')) return Fail("invalid group name");
    return true;
  }

  NodePtr ParseAtomEscape() {
    ++pos_;  // '\'
    if (AtEnd()) return Error("\\ at end of pattern");
    const char32_t c = Peek();
    CharSet set;
    if (ParseClassEscape(&set)) return SetNode(std::move(set));
    // False from ParseClassEscape means either another kind of escape or a failure, and error_
    // tells them apart. It was empty before the call, as an earlier error would have ended the
    // parse.
    if (!error_.empty()) return nullptr;
    if (c == 'k') {
      ++pos_;
      if (!Eat('<')) return Error("invalid named reference");
      NodePtr node = MakeNode(Node::Kind::kBackreference);
      if (!ParseGroupName(&node->group_name)) return nullptr;
      backreferences_.push_back(node.get());
      return node;
    }
    // All the digits belong to the number: \12 refers to group 12, not to group 1 followed by a
    // '2'. Whether that group exists is checked in Parse.
    if (c >= '1' && c <= '9') {
      NodePtr node = MakeNode(Node::Kind::kBackreference);
      ParseDecimal(&node->group);
      backreferences_.push_back(node.get());
      return node;
    }
    char32_t value = 0;
    if (!ParseCharacterEscape(&value)) return nullptr;
    return CharNode(value);
  }

  // \d \D \s \S \w \W at the current position (just after the backslash).
  // Returns false, without consuming, for any other escape; fails outright
  // on the property escapes this engine does not know.
  bool ParseClassEscape(CharSet* set) {
    const char32_t c = Peek();
    CharSet base;
    switch (c) {
      case 'd':
      case 'D': base = DigitSet(); break;
      case 's':
      case 'S': base = SpaceSet(); break;
      case 'w':
      case 'W':
        base = WordSet();
        // The long s (U+017F) and the Kelvin sign (U+212A) are case variants of 's' and 'k', so \w
        // includes them when case is ignored. Adding them before the complement keeps them out of
        // \W.
        if (ignore_case_) base = Union(std::move(base), {{0x17F, 0x17F}, {0x212A, 0x212A}});
        break;
      case 'p':
      case 'P': return Fail("Unicode property escapes are not supported");
      default: return false;
    }
    ++pos_;
    const bool negated = c == 'D' || c == 'S' || c == 'W';
    // Closure over case comes before the complement; done afterwards, it could bring back
    // characters that the negated escape must leave out.
    if (ignore_case_) base = CaseClosed(base);
    *set = negated ? Complement(base) : std::move(base);
    return true;
  }

  // A CharacterEscape as the unicode modes read it, just after the
  // backslash.
  bool ParseCharacterEscape(char32_t* value) {
    const char32_t c = Peek();
    if (c == kNoChar) return Fail("\\ at end of pattern");
    ++pos_;
    switch (c) {
      case 'f': *value = 0x0C; return true;
      case 'n': *value = 0x0A; return true;
      case 'r': *value = 0x0D; return true;
      case 't': *value = 0x09; return true;
      case 'v': *value = 0x0B; return true;
      case 'c': {
        // Upper and lower case give the same control character: for \cJ, 'J' is 74 and 74 % 32 is
        // 10; for \cj, 'j' is 106, which also leaves 10.
        const char32_t letter = Peek();
        if (!IsAsciiAlpha(letter)) return Fail("invalid control escape");
        ++pos_;
        *value = letter % 32;
        return true;
      }
      case '0':
        // \0 is NUL only when no digit follows, so \01 is an error and not an octal escape.
        if (IsAsciiDigit(Peek())) return Fail("invalid decimal escape");
        *value = 0;
        return true;
      case 'x': {
        const int high = HexDigitValue(Peek());
        const int low = HexDigitValue(Peek(1));
        // Both digits are checked before pos_ moves. \x41 gives 4 * 16 + 1 = 65, the letter 'A'.
        if (high < 0 || low < 0) return Fail("invalid hexadecimal escape");
        pos_ += 2;
        *value = static_cast<char32_t>(high * 16 + low);
        return true;
      }
      case 'u': return ParseUnicodeEscape(value);
      default:
        // Only syntax characters and '/' may be escaped to stand for themselves; a letter with no
        // escape of its own, as in \a, is an error.
        if (IsSyntaxCharacter(c) || c == '/') {
          *value = c;
          return true;
        }
        return Fail("invalid escape");
    }
  }

  // After "\u": "{hex}" or four hex digits, joining an escaped surrogate
  // pair into one code point.
  bool ParseUnicodeEscape(char32_t* value) {
    if (Eat('{')) {
      uint32_t n = 0;
      size_t digits = 0;
      while (HexDigitValue(Peek()) >= 0) {
        n = n * 16 + static_cast<uint32_t>(HexDigitValue(Peek()));
        if (n > kMaxCodePoint) return Fail("invalid Unicode escape");
        ++pos_;
        ++digits;
      }
      if (digits == 0 || !Eat('}')) return Fail("invalid Unicode escape");
      *value = n;
      return true;
    }
    // Reads four digits at an offset from pos_ without moving it, so the second half of a pair can
    // be tried and left alone if it does not fit.
    auto read4 = [this](size_t at, uint32_t* out) {
      uint32_t n = 0;
      for (size_t i = 0; i < 4; ++i) {
        const int d = HexDigitValue(Peek(at + i));
        if (d < 0) return false;
        n = n * 16 + static_cast<uint32_t>(d);
      }
      *out = n;
      return true;
    };
    uint32_t unit = 0;
    if (!read4(0, &unit)) return Fail("invalid Unicode escape");
    pos_ += 4;
    uint32_t low = 0;
    if (unit >= 0xD800 && unit <= 0xDBFF && Peek() == '\\' && Peek(1) == 'u' && read4(2, &low) &&
        low >= 0xDC00 && low <= 0xDFFF) {
      pos_ += 6;
      unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }
    *value = unit;
    return true;
  }

  // A class in unicode-sets syntax, from "[" to "]".
  bool ParseClass(CharSet* out) {
    if (++depth_ > kMaxNesting) return Fail("regular expression nested too deeply");
    ++pos_;  // '['
    const bool negated = Eat('^');
    CharSet set;
    if (!ParseClassContents(&set)) return false;
    if (!Eat(']')) return Fail("unterminated character class");
    --depth_;
    *out = negated ? Complement(set) : std::move(set);
    return true;
  }

  bool AtDoubled(char32_t c) const { return Peek() == c && Peek(1) == c; }

  bool ParseClassContents(CharSet* out) {
    // [] leaves the set empty, and [^] becomes the complement of that empty set.
    if (Peek() == ']') return true;
    CharSet first;
    std::optional<char32_t> single;
    if (!ParseClassSetOperand(&first, &single)) return false;

    // What follows the first operand decides the kind of class. && and -- chain from left to right
    // over single operands and cannot be mixed with each other, with a union or with a bare range:
    // [a-z&&b] is an error, while [[a-z]&&b] is accepted.
    if (AtDoubled('&') || AtDoubled('-')) {
      const char32_t op = Peek();
      CharSet result = std::move(first);
      while (AtDoubled(op)) {
        pos_ += 2;
        if (op == '&' && Peek() == '&') return Fail("invalid set operation in character class");
        CharSet operand;
        std::optional<char32_t> unused;
        if (!ParseClassSetOperand(&operand, &unused)) return false;
        result =
            op == '&' ? Intersection(result, operand) : Intersection(result, Complement(operand));
      }
      if (Peek() != ']') return Fail("invalid set operation in character class");
      *out = std::move(result);
      return true;
    }

    CharSet result;
    while (true) {
      // Only an operand that was a single character can start a range, and "--" is left for the
      // operator check below.
      if (single && Peek() == '-' && Peek(1) != '-') {
        ++pos_;
        CharSet unused;
        std::optional<char32_t> last;
        if (!ParseClassSetOperand(&unused, &last) || !last) {
          // The end must be a single character too, so [a-\d] fails here. If the operand itself
          // failed, its message was stored first and stays.
          return Fail("invalid character class range");
        }
        if (*last < *single) return Fail("range out of order in character class");
        // Replaces the set of the start character with that of the whole range. Case closure has
        // to be applied to the range, since closing the two ends alone would miss the letters
        // between them.
        first = ClosedIfIgnoringCase({{*single, *last}});
      }
      // Pieces are appended as written, perhaps overlapping or out of order, which is why the
      // union is normalized at the end.
      result.insert(result.end(), first.begin(), first.end());
      if (Peek() == ']' || AtEnd()) break;
      if (AtDoubled('&') || AtDoubled('-')) return Fail("invalid set operation in character class");
      first.clear();
      // ParseClassSetOperand leaves `single` alone for a nested class or a class escape. A stale
      // 'a' would make the '-' in [a\d-z] start a range from 'a' to 'z'.
      single.reset();
      if (!ParseClassSetOperand(&first, &single)) return false;
    }
    *out = Normalized(std::move(result));
    return true;
  }

  CharSet ClosedIfIgnoringCase(CharSet set) { return ignore_case_ ? CaseClosed(set) : set; }

  // A nested class, a class escape or one character; `single` is set for
  // the last, which may start a range.
  bool ParseClassSetOperand(CharSet* out, std::optional<char32_t>* single) {
    const char32_t c = Peek();
    if (c == kNoChar) return Fail("unterminated character class");
    if (c == '[') return ParseClass(out);
    if (c == '\\') {
      ++pos_;
      if (ParseClassEscape(out)) return true;
      if (!error_.empty()) return false;
      // ParseClassEscape consumed nothing, so this is still the character after the backslash.
      if (Peek() == 'q') return Fail("class string disjunctions are not supported");
      char32_t value = 0;
      const char32_t e = Peek();
      // Inside a class \b is a backspace; outside one, ParseTerm takes it as a word boundary.
      if (e == 'b') {
        ++pos_;
        value = 0x08;
      } else if (IsClassSetReservedPunctuator(e)) {
        ++pos_;
        value = e;
      } else if (!ParseCharacterEscape(&value)) {
        return false;
      }
      *single = value;
      *out = ClosedIfIgnoringCase({{value, value}});
      return true;
    }
    // Some punctuation is refused only when doubled; one such character alone goes on to the next
    // check.
    if (IsClassSetReservedDoublePunctuator(c) && Peek(1) == c) {
      return Fail("invalid set operation in character class");
    }
    if (IsClassSetSyntaxCharacter(c)) return Fail("invalid character in character class");
    ++pos_;
    *single = c;
    *out = ClosedIfIgnoringCase({{c, c}});
    return true;
  }

  // A view: the caller's text must outlive the parser.
  std::u32string_view source_;
  bool ignore_case_;
  size_t pos_ = 0;
  size_t depth_ = 0;
  int group_count_ = 0;
  // Indexed by group number. The initial entry stands for group 0, so group 1 lands at index 1.
  std::vector<std::string> group_names_{std::string()};
  // Not owning; the nodes belong to the tree being built. They are followed only after the whole
  // source has parsed, when no node has been dropped.
  std::vector<Node*> backreferences_;
  std::vector<CharSet> sets_;
  std::string error_;
};

}  // namespace

Result<ParsedRegExp> ParseRegExp(std::u32string_view source, bool ignore_case) {
  return Parser(source, ignore_case).ParseAll();
}

}  // namespace pavo::url_pattern_internal::regexp
