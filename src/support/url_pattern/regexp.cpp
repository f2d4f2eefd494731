#include "support/url_pattern/regexp.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "support/url_pattern/unicode.h"

namespace pavo::url_pattern_internal {
namespace {

// Bounds that keep a hostile pattern or input from costing unbounded stack,
// memory or time.
constexpr size_t kMaxNesting = 64;
constexpr size_t kMaxProgramSize = 50000;
constexpr int kMaxRepeatCount = 10000;
constexpr uint64_t kStepBudget = 2000000;
constexpr size_t kMaxBacktrackEntries = 1000000;
constexpr char32_t kMaxCodePoint = 0x10FFFF;
constexpr char32_t kNoChar = 0xFFFFFFFF;

// ---- Code-point sets --------------------------------------------------------

struct Range {
  char32_t first;
  char32_t last;
};
using CharSet = std::vector<Range>;

CharSet Normalized(CharSet set) {
  std::sort(set.begin(), set.end(),
            [](const Range& a, const Range& b) { return a.first < b.first; });
  CharSet out;
  for (const Range& r : set) {
    if (!out.empty() && r.first <= out.back().last + 1) {
      out.back().last = std::max(out.back().last, r.last);
    } else {
      out.push_back(r);
    }
  }
  return out;
}

bool Contains(const CharSet& set, char32_t c) {
  auto it = std::upper_bound(set.begin(), set.end(), c,
                             [](char32_t value, const Range& r) { return value < r.first; });
  return it != set.begin() && c <= std::prev(it)->last;
}

CharSet Union(CharSet a, const CharSet& b) {
  a.insert(a.end(), b.begin(), b.end());
  return Normalized(std::move(a));
}

CharSet Complement(const CharSet& set) {
  CharSet out;
  char32_t next = 0;
  for (const Range& r : set) {
    if (r.first > next) out.push_back({next, r.first - 1});
    next = r.last + 1;
  }
  if (next <= kMaxCodePoint) out.push_back({next, kMaxCodePoint});
  return out;
}

CharSet Intersection(const CharSet& a, const CharSet& b) {
  CharSet out;
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    const char32_t first = std::max(a[i].first, b[j].first);
    const char32_t last = std::min(a[i].last, b[j].last);
    if (first <= last) out.push_back({first, last});
    if (a[i].last < b[j].last) {
      ++i;
    } else {
      ++j;
    }
  }
  return out;
}

// Adds every code point that folds to the same character as a member, so
// that a case-insensitive match is a plain membership test.
CharSet CaseClosed(const CharSet& set) {
  CharSet added = set;
  ForEachFoldableCodePoint([&](char32_t c) {
    if (Contains(set, c)) added.push_back({SimpleCaseFold(c), SimpleCaseFold(c)});
  });
  const CharSet folded = Normalized(std::move(added));
  CharSet closed = folded;
  ForEachFoldableCodePoint([&](char32_t c) {
    if (Contains(folded, SimpleCaseFold(c))) closed.push_back({c, c});
  });
  return Normalized(std::move(closed));
}

CharSet DigitSet() { return {{'0', '9'}}; }
CharSet WordSet() { return {{'0', '9'}, {'A', 'Z'}, {'_', '_'}, {'a', 'z'}}; }
CharSet SpaceSet() {
  return Normalized({{0x09, 0x0D}, {0x20, 0x20}, {0xA0, 0xA0}, {0x1680, 0x1680},
                     {0x2000, 0x200A}, {0x2028, 0x2029}, {0x202F, 0x202F},
                     {0x205F, 0x205F}, {0x3000, 0x3000}, {0xFEFF, 0xFEFF}});
}

bool IsLineTerminator(char32_t c) {
  return c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029;
}

bool IsWordChar(char32_t c, bool ignore_case) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') {
    return true;
  }
  // Under case folding these two fold into \w ("s" and "k").
  return ignore_case && (c == 0x17F || c == 0x212A);
}

int HexDigitValue(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

bool IsSyntaxCharacter(char32_t c) {
  switch (c) {
    case '^': case '$': case '\\': case '.': case '*': case '+': case '?':
    case '(': case ')': case '[': case ']': case '{': case '}': case '|':
      return true;
    default:
      return false;
  }
}

bool IsClassSetSyntaxCharacter(char32_t c) {
  switch (c) {
    case '(': case ')': case '[': case ']': case '{': case '}': case '/':
    case '-': case '\\': case '|':
      return true;
    default:
      return false;
  }
}

bool IsClassSetReservedDoublePunctuator(char32_t c) {
  switch (c) {
    case '&': case '!': case '#': case '$': case '%': case '*': case '+': case ',':
    case '.': case ':': case ';': case '<': case '=': case '>': case '?': case '@':
    case '^': case '`': case '~':
      return true;
    default:
      return false;
  }
}

bool IsClassSetReservedPunctuator(char32_t c) {
  switch (c) {
    case '&': case '-': case '!': case '#': case '%': case ',': case ':': case ';':
    case '<': case '=': case '>': case '@': case '`': case '~':
      return true;
    default:
      return false;
  }
}

// ---- Syntax tree --------------------------------------------------------------

struct Node {
  enum class Kind {
    kChar,
    kAny,
    kSet,
    kSequence,
    kAlternation,
    kGroup,
    kRepeat,
    kAssertStart,
    kAssertEnd,
    kWordBoundary,
    kNotWordBoundary,
    kLookaround,
    kBackreference,
  };
  explicit Node(Kind k) : kind(k) {}

  Kind kind;
  char32_t ch = 0;
  int set_index = -1;
  int group = 0;             // kGroup: its number (0 = not capturing); kBackreference: target
  std::string group_name;    // kBackreference written as \k<name>, until resolved
  int min = 0;               // kRepeat
  int max = -1;              // kRepeat; -1 = unbounded
  bool greedy = true;        // kRepeat
  int first_group = 0;       // kRepeat: the groups inside, [first_group, end_group)
  int end_group = 0;
  bool behind = false;       // kLookaround
  bool negative = false;     // kLookaround
  std::vector<std::unique_ptr<Node>> children;
};
using NodePtr = std::unique_ptr<Node>;

NodePtr MakeNode(Node::Kind kind) { return std::make_unique<Node>(kind); }

// ---- Parser -----------------------------------------------------------------

class Parser {
 public:
  Parser(std::u32string_view source, bool ignore_case)
      : source_(source), ignore_case_(ignore_case) {}

  NodePtr Parse() {
    NodePtr root = ParseDisjunction();
    if (!root) return nullptr;
    if (pos_ < source_.size()) return Error("unmatched ')'");
    for (Node* backreference : backreferences_) {
      if (!backreference->group_name.empty()) {
        auto it = std::find(group_names_.begin(), group_names_.end(), backreference->group_name);
        if (it == group_names_.end()) return Error("reference to an unknown group name");
        backreference->group = static_cast<int>(it - group_names_.begin());
      } else if (backreference->group > group_count_) {
        return Error("reference to a group that does not exist");
      }
    }
    return root;
  }

  const std::string& error() const { return error_; }
  int group_count() const { return group_count_; }
  std::vector<CharSet> TakeSets() { return std::move(sets_); }

 private:
  NodePtr Error(std::string message) {
    if (error_.empty()) error_ = std::move(message);
    return nullptr;
  }
  bool Fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
    return false;
  }

  bool AtEnd() const { return pos_ >= source_.size(); }
  char32_t Peek(size_t ahead = 0) const {
    return pos_ + ahead < source_.size() ? source_[pos_ + ahead] : kNoChar;
  }
  bool Eat(char32_t c) {
    if (Peek() != c) return false;
    ++pos_;
    return true;
  }

  NodePtr ParseDisjunction() {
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
      const bool behind = Peek(2) == '<' && (Peek(3) == '=' || Peek(3) == '!');
      if (ahead || behind) {
        pos_ += behind ? 4 : 3;
        NodePtr look = MakeNode(Node::Kind::kLookaround);
        look->behind = behind;
        look->negative = source_[pos_ - 1] == '!';
        NodePtr body = ParseDisjunction();
        if (!body) return nullptr;
        if (!Eat(')')) return Error("unterminated group");
        look->children.push_back(std::move(body));
        return Unquantifiable(std::move(look));
      }
    }
    const int groups_before = group_count_;
    NodePtr atom = ParseAtom();
    if (!atom) return nullptr;
    if (!IsQuantifierStart()) return atom;

    int min = 0;
    int max = -1;
    switch (Peek()) {
      case '*':
        ++pos_;
        break;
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
    repeat->greedy = !Eat('?');
    repeat->first_group = groups_before + 1;
    repeat->end_group = group_count_ + 1;
    repeat->children.push_back(std::move(atom));
    if (IsQuantifierStart()) return Error("nothing to repeat");
    return repeat;
  }

  // Reads a decimal number, saturating instead of overflowing.
  bool ParseDecimal(int* value) {
    if (!(Peek() >= '0' && Peek() <= '9')) return false;
    int64_t n = 0;
    while (Peek() >= '0' && Peek() <= '9') {
      n = std::min<int64_t>(n * 10 + (Peek() - '0'), std::numeric_limits<int>::max());
      ++pos_;
    }
    *value = static_cast<int>(n);
    return true;
  }

  bool ParseBraceQuantifier(int* min, int* max) {
    ++pos_;  // '{'
    if (!ParseDecimal(min)) return Fail("incomplete quantifier");
    *max = *min;
    if (Eat(',')) {
      *max = -1;
      if (Peek() != '}' && !ParseDecimal(max)) return Fail("incomplete quantifier");
    }
    if (!Eat('}')) return Fail("incomplete quantifier");
    if (*max != -1 && *max < *min) return Fail("numbers out of order in quantifier");
    return true;
  }

  NodePtr ParseAtom() {
    const char32_t c = Peek();
    switch (c) {
      case '.':
        ++pos_;
        return MakeNode(Node::Kind::kAny);
      case '(':
        return ParseGroup();
      case '[': {
        CharSet set;
        if (!ParseClass(&set)) return nullptr;
        return SetNode(std::move(set));
      }
      case '\\':
        return ParseAtomEscape();
      case '*': case '+': case '?': case '{':
        return Error("nothing to repeat");
      case ')': case ']': case '}': case '|':
        return Error("lone quantifier brackets");
      default:
        ++pos_;
        return CharNode(c);
    }
  }

  NodePtr CharNode(char32_t c) {
    NodePtr node = MakeNode(Node::Kind::kChar);
    node->ch = c;
    return node;
  }

  NodePtr SetNode(CharSet set) {
    NodePtr node = MakeNode(Node::Kind::kSet);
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
        if (std::find(group_names_.begin(), group_names_.end(), name) != group_names_.end()) {
          return Error("duplicate group name");
        }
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
    if (first || !Eat('>')) return Fail("invalid group name");
    return true;
  }

  NodePtr ParseAtomEscape() {
    ++pos_;  // '\'
    if (AtEnd()) return Error("\\ at end of pattern");
    const char32_t c = Peek();
    CharSet set;
    if (ParseClassEscape(&set)) return SetNode(std::move(set));
    if (!error_.empty()) return nullptr;
    if (c == 'k') {
      ++pos_;
      if (!Eat('<')) return Error("invalid named reference");
      NodePtr node = MakeNode(Node::Kind::kBackreference);
      if (!ParseGroupName(&node->group_name)) return nullptr;
      backreferences_.push_back(node.get());
      return node;
    }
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
      case 'd': case 'D':
        base = DigitSet();
        break;
      case 's': case 'S':
        base = SpaceSet();
        break;
      case 'w': case 'W':
        base = WordSet();
        if (ignore_case_) base = Union(std::move(base), {{0x17F, 0x17F}, {0x212A, 0x212A}});
        break;
      case 'p': case 'P':
        return Fail("Unicode property escapes are not supported");
      default:
        return false;
    }
    ++pos_;
    const bool negated = c == 'D' || c == 'S' || c == 'W';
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
        const char32_t letter = Peek();
        if (!((letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z'))) {
          return Fail("invalid control escape");
        }
        ++pos_;
        *value = letter % 32;
        return true;
      }
      case '0':
        if (Peek() >= '0' && Peek() <= '9') return Fail("invalid decimal escape");
        *value = 0;
        return true;
      case 'x': {
        const int high = HexDigitValue(Peek());
        const int low = HexDigitValue(Peek(1));
        if (high < 0 || low < 0) return Fail("invalid hexadecimal escape");
        pos_ += 2;
        *value = static_cast<char32_t>(high * 16 + low);
        return true;
      }
      case 'u':
        return ParseUnicodeEscape(value);
      default:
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
    if (Peek() == ']') return true;
    CharSet first;
    std::optional<char32_t> single;
    if (!ParseClassSetOperand(&first, &single)) return false;

    if (AtDoubled('&') || AtDoubled('-')) {
      const char32_t op = Peek();
      CharSet result = std::move(first);
      while (AtDoubled(op)) {
        pos_ += 2;
        if (op == '&' && Peek() == '&') return Fail("invalid set operation in character class");
        CharSet operand;
        std::optional<char32_t> unused;
        if (!ParseClassSetOperand(&operand, &unused)) return false;
        result = op == '&' ? Intersection(result, operand)
                           : Intersection(result, Complement(operand));
      }
      if (Peek() != ']') return Fail("invalid set operation in character class");
      *out = std::move(result);
      return true;
    }

    CharSet result;
    while (true) {
      if (single && Peek() == '-' && Peek(1) != '-') {
        ++pos_;
        CharSet unused;
        std::optional<char32_t> last;
        if (!ParseClassSetOperand(&unused, &last) || !last) {
          return Fail("invalid character class range");
        }
        if (*last < *single) return Fail("range out of order in character class");
        first = ClosedIfIgnoringCase({{*single, *last}});
      }
      result.insert(result.end(), first.begin(), first.end());
      if (Peek() == ']' || AtEnd()) break;
      if (AtDoubled('&') || AtDoubled('-')) return Fail("invalid set operation in character class");
      first.clear();
      single.reset();
      if (!ParseClassSetOperand(&first, &single)) return false;
    }
    *out = Normalized(std::move(result));
    return true;
  }

  CharSet ClosedIfIgnoringCase(CharSet set) {
    return ignore_case_ ? CaseClosed(set) : set;
  }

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
      if (Peek() == 'q') return Fail("class string disjunctions are not supported");
      char32_t value = 0;
      const char32_t e = Peek();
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
    if (IsClassSetReservedDoublePunctuator(c) && Peek(1) == c) {
      return Fail("invalid set operation in character class");
    }
    if (IsClassSetSyntaxCharacter(c)) return Fail("invalid character in character class");
    ++pos_;
    *single = c;
    *out = ClosedIfIgnoringCase({{c, c}});
    return true;
  }

  std::u32string_view source_;
  bool ignore_case_;
  size_t pos_ = 0;
  size_t depth_ = 0;
  int group_count_ = 0;
  std::vector<std::string> group_names_{std::string()};
  std::vector<Node*> backreferences_;
  std::vector<CharSet> sets_;
  std::string error_;
};

// ---- Program ------------------------------------------------------------------

enum class Op : uint8_t {
  kChar,
  kAny,
  kSet,
  kSplit,      // continue at a, or on failure at b
  kJump,       // to a
  kSave,       // slot a = position
  kClear,      // slots [a, b) = unset
  kMark,       // slot a = position (the start of a loop iteration)
  kProgress,   // fail unless the position moved since slot a was marked
  kAssertStart,
  kAssertEnd,
  kWordBoundary,
  kNotWordBoundary,
  kLook,       // run the sub-program that follows; go on at a
  kBackreference,
  kMatch,
};

struct Instruction {
  Op op;
  bool backward = false;  // consumes leftwards (inside a lookbehind)
  bool negative = false;  // kLook
  int a = 0;
  int b = 0;
  char32_t ch = 0;
};

}  // namespace

struct RegExpProgram {
  std::vector<Instruction> code;
  std::vector<CharSet> sets;
  int group_count = 0;
  int slot_count = 0;
  bool ignore_case = false;
  bool anchored = false;
};

namespace {

class CodeGenerator {
 public:
  CodeGenerator(RegExpProgram& program)  // NOLINT
      : program_(program), next_slot_(2 * (program.group_count + 1)) {}

  bool Generate(const Node& root) {
    Emit({Op::kSave, false, false, 0});
    if (!EmitNode(root, false)) return false;
    Emit({Op::kSave, false, false, 1});
    Emit({Op::kMatch});
    program_.slot_count = next_slot_;
    return program_.code.size() <= kMaxProgramSize;
  }

 private:
  int Here() const { return static_cast<int>(program_.code.size()); }
  int Emit(Instruction instruction) {
    program_.code.push_back(instruction);
    return Here() - 1;
  }

  bool EmitNode(const Node& node, bool backward) {
    if (program_.code.size() > kMaxProgramSize) return false;
    switch (node.kind) {
      case Node::Kind::kChar: {
        Instruction i{Op::kChar, backward};
        i.ch = program_.ignore_case ? SimpleCaseFold(node.ch) : node.ch;
        Emit(i);
        return true;
      }
      case Node::Kind::kAny:
        Emit({Op::kAny, backward});
        return true;
      case Node::Kind::kSet:
        Emit({Op::kSet, backward, false, node.set_index});
        return true;
      case Node::Kind::kSequence:
        if (backward) {
          for (auto it = node.children.rbegin(); it != node.children.rend(); ++it) {
            if (!EmitNode(**it, backward)) return false;
          }
        } else {
          for (const NodePtr& child : node.children) {
            if (!EmitNode(*child, backward)) return false;
          }
        }
        return true;
      case Node::Kind::kAlternation: {
        std::vector<int> jumps;
        for (size_t k = 0; k < node.children.size(); ++k) {
          const bool last = k + 1 == node.children.size();
          const int split = last ? -1 : Emit({Op::kSplit});
          if (split >= 0) program_.code[split].a = Here();
          if (!EmitNode(*node.children[k], backward)) return false;
          if (!last) {
            jumps.push_back(Emit({Op::kJump}));
            program_.code[split].b = Here();
          }
        }
        for (int jump : jumps) program_.code[jump].a = Here();
        return true;
      }
      case Node::Kind::kGroup: {
        if (node.group == 0) return EmitNode(*node.children[0], backward);
        const int start = 2 * node.group;
        Emit({Op::kSave, false, false, backward ? start + 1 : start});
        if (!EmitNode(*node.children[0], backward)) return false;
        Emit({Op::kSave, false, false, backward ? start : start + 1});
        return true;
      }
      case Node::Kind::kRepeat:
        return EmitRepeat(node, backward);
      case Node::Kind::kAssertStart:
        Emit({Op::kAssertStart});
        return true;
      case Node::Kind::kAssertEnd:
        Emit({Op::kAssertEnd});
        return true;
      case Node::Kind::kWordBoundary:
        Emit({Op::kWordBoundary});
        return true;
      case Node::Kind::kNotWordBoundary:
        Emit({Op::kNotWordBoundary});
        return true;
      case Node::Kind::kLookaround: {
        const int look = Emit({Op::kLook, node.behind, node.negative});
        if (!EmitNode(*node.children[0], node.behind)) return false;
        Emit({Op::kMatch});
        program_.code[look].a = Here();
        return true;
      }
      case Node::Kind::kBackreference:
        Emit({Op::kBackreference, backward, false, node.group});
        return true;
    }
    return false;
  }

  // Unrolls the required iterations and the bounded optional ones; an
  // unbounded tail becomes a loop. Each iteration clears the groups inside
  // it, and an optional iteration that matches the empty string fails, as
  // ECMAScript's RepeatMatcher has it.
  bool EmitRepeat(const Node& node, bool backward) {
    if (node.min > kMaxRepeatCount || node.max > kMaxRepeatCount) return false;
    const Node& body = *node.children[0];
    const bool has_groups = node.end_group > node.first_group;
    auto emit_iteration = [&](int mark_slot) {
      if (mark_slot >= 0) Emit({Op::kMark, false, false, mark_slot});
      if (has_groups) Emit({Op::kClear, false, false, 2 * node.first_group, 2 * node.end_group});
      if (!EmitNode(body, backward)) return false;
      if (mark_slot >= 0) Emit({Op::kProgress, false, false, mark_slot});
      return true;
    };
    for (int k = 0; k < node.min; ++k) {
      if (!emit_iteration(-1)) return false;
      if (program_.code.size() > kMaxProgramSize) return false;
    }
    if (node.max == node.min) return true;
    const int mark_slot = next_slot_++;
    if (node.max == -1) {
      const int loop = Emit({Op::kSplit});
      const int body_start = Here();
      if (!emit_iteration(mark_slot)) return false;
      Emit({Op::kJump, false, false, loop});
      SetSplit(loop, body_start, Here(), node.greedy);
      return true;
    }
    std::vector<int> splits;
    for (int k = node.min; k < node.max; ++k) {
      splits.push_back(Emit({Op::kSplit}));
      program_.code[splits.back()].a = Here();
      if (!emit_iteration(mark_slot)) return false;
      if (program_.code.size() > kMaxProgramSize) return false;
    }
    for (int split : splits) SetSplit(split, program_.code[split].a, Here(), node.greedy);
    return true;
  }

  void SetSplit(int split, int body, int exit, bool greedy) {
    program_.code[split].a = greedy ? body : exit;
    program_.code[split].b = greedy ? exit : body;
  }

  RegExpProgram& program_;
  int next_slot_;
};

// ---- Matching -------------------------------------------------------------------

class Matcher {
 public:
  Matcher(const RegExpProgram& program, std::u32string_view input)
      : program_(program), input_(input), slots_(program.slot_count, -1) {}

  // Tries a match starting at `start`; on success the captures are in
  // slots().
  bool MatchAt(size_t start) {
    std::fill(slots_.begin(), slots_.end(), -1);
    stack_.clear();
    return Run(0, static_cast<int>(start));
  }

  bool exhausted() const { return exhausted_; }
  const std::vector<int>& slots() const { return slots_; }

 private:
  struct Entry {
    bool restore;  // true: put `value` back into slot `target`; false: resume
    int target;    // slot or program counter
    int value;     // old slot value or input position
  };

  bool Read(bool backward, int pos, char32_t* c) const {
    if (backward) {
      if (pos <= 0) return false;
      *c = input_[pos - 1];
    } else {
      if (pos >= static_cast<int>(input_.size())) return false;
      *c = input_[pos];
    }
    return true;
  }

  bool WordAt(int pos) const {
    return pos >= 0 && pos < static_cast<int>(input_.size()) &&
           IsWordChar(input_[pos], program_.ignore_case);
  }

  void SetSlot(int slot, int value) {
    stack_.push_back({true, slot, slots_[slot]});
    slots_[slot] = value;
  }

  bool BackreferenceMatches(const Instruction& inst, int* pos) const {
    const int begin = slots_[2 * inst.a];
    const int end = slots_[2 * inst.a + 1];
    if (begin < 0 || end < 0) return true;
    const int length = end - begin;
    const int from = inst.backward ? *pos - length : *pos;
    if (from < 0 || from + length > static_cast<int>(input_.size())) return false;
    for (int k = 0; k < length; ++k) {
      char32_t x = input_[begin + k];
      char32_t y = input_[from + k];
      if (program_.ignore_case) {
        x = SimpleCaseFold(x);
        y = SimpleCaseFold(y);
      }
      if (x != y) return false;
    }
    *pos = inst.backward ? from : from + length;
    return true;
  }

  // Runs the program from `pc` at `pos` until kMatch (true) or until every
  // alternative failed (false, with the slots as they were).
  bool Run(int pc, int pos) {
    const size_t base = stack_.size();
    while (true) {
      if (++steps_ > kStepBudget || stack_.size() > kMaxBacktrackEntries) {
        exhausted_ = true;
        return false;
      }
      const Instruction& inst = program_.code[pc];
      bool ok = true;
      switch (inst.op) {
        case Op::kChar:
        case Op::kAny:
        case Op::kSet: {
          char32_t c = 0;
          ok = Read(inst.backward, pos, &c);
          if (ok) {
            if (inst.op == Op::kChar) {
              ok = (program_.ignore_case ? SimpleCaseFold(c) : c) == inst.ch;
            } else if (inst.op == Op::kAny) {
              ok = !IsLineTerminator(c);
            } else {
              ok = Contains(program_.sets[inst.a], c);
            }
          }
          if (ok) {
            pos += inst.backward ? -1 : 1;
            ++pc;
          }
          break;
        }
        case Op::kSplit:
          stack_.push_back({false, inst.b, pos});
          pc = inst.a;
          break;
        case Op::kJump:
          pc = inst.a;
          break;
        case Op::kSave:
        case Op::kMark:
          SetSlot(inst.a, pos);
          ++pc;
          break;
        case Op::kClear:
          for (int slot = inst.a; slot < inst.b; ++slot) {
            if (slots_[slot] != -1) SetSlot(slot, -1);
          }
          ++pc;
          break;
        case Op::kProgress:
          ok = slots_[inst.a] != pos;
          ++pc;
          break;
        case Op::kAssertStart:
          ok = pos == 0;
          ++pc;
          break;
        case Op::kAssertEnd:
          ok = pos == static_cast<int>(input_.size());
          ++pc;
          break;
        case Op::kWordBoundary:
        case Op::kNotWordBoundary:
          ok = (WordAt(pos - 1) != WordAt(pos)) == (inst.op == Op::kWordBoundary);
          ++pc;
          break;
        case Op::kLook: {
          const std::vector<int> before = slots_;
          const bool matched = Run(pc + 1, pos);
          if (exhausted_) return false;
          if (inst.negative) {
            if (matched) slots_ = before;
            ok = !matched;
          } else {
            ok = matched;
            for (size_t slot = 0; ok && slot < before.size(); ++slot) {
              if (slots_[slot] != before[slot]) {
                stack_.push_back({true, static_cast<int>(slot), before[slot]});
              }
            }
          }
          pc = inst.a;
          break;
        }
        case Op::kBackreference:
          ok = BackreferenceMatches(inst, &pos);
          ++pc;
          break;
        case Op::kMatch:
          stack_.resize(base);
          return true;
      }
      if (ok) continue;
      // Backtrack: undo slot writes until the most recent open alternative.
      bool resumed = false;
      while (stack_.size() > base) {
        const Entry entry = stack_.back();
        stack_.pop_back();
        if (entry.restore) {
          slots_[entry.target] = entry.value;
        } else {
          pc = entry.target;
          pos = entry.value;
          resumed = true;
          break;
        }
      }
      if (!resumed) return false;
    }
  }

  const RegExpProgram& program_;
  std::u32string_view input_;
  std::vector<int> slots_;
  std::vector<Entry> stack_;
  uint64_t steps_ = 0;
  bool exhausted_ = false;
};

bool StartsAnchored(const Node& node) {
  if (node.kind == Node::Kind::kAssertStart) return true;
  if (node.kind == Node::Kind::kSequence) {
    return !node.children.empty() && StartsAnchored(*node.children[0]);
  }
  if (node.kind == Node::Kind::kGroup) return StartsAnchored(*node.children[0]);
  if (node.kind == Node::Kind::kAlternation) {
    return std::all_of(node.children.begin(), node.children.end(),
                       [](const NodePtr& child) { return StartsAnchored(*child); });
  }
  return false;
}

}  // namespace

Result<PatternRegExp> PatternRegExp::Compile(std::string_view source, bool ignore_case) {
  const DecodedText decoded = DecodeUtf8(source);
  Parser parser(decoded.code_points, ignore_case);
  NodePtr root = parser.Parse();
  if (!root) return Fail("invalid regular expression /" + std::string(source) + "/: " + parser.error());
  auto program = std::make_shared<RegExpProgram>();
  program->group_count = parser.group_count();
  program->sets = parser.TakeSets();
  program->ignore_case = ignore_case;
  program->anchored = StartsAnchored(*root);
  CodeGenerator generator(*program);
  if (!generator.Generate(*root)) {
    return Fail("regular expression too large: /" + std::string(source) + "/");
  }
  return PatternRegExp(std::move(program));
}

std::optional<RegExpCaptures> PatternRegExp::Exec(std::string_view input) const {
  const DecodedText decoded = DecodeUtf8(input);
  Matcher matcher(*program_, decoded.code_points);
  const size_t last_start = program_->anchored ? 0 : decoded.code_points.size();
  for (size_t start = 0; start <= last_start; ++start) {
    if (matcher.MatchAt(start)) {
      RegExpCaptures captures(program_->group_count + 1);
      const std::vector<int>& slots = matcher.slots();
      for (size_t group = 0; group < captures.size(); ++group) {
        const int begin = slots[2 * group];
        const int end = slots[2 * group + 1];
        if (begin < 0 || end < 0) continue;
        const size_t from = decoded.offsets[begin];
        captures[group] = std::string(input.substr(from, decoded.offsets[end] - from));
      }
      return captures;
    }
    if (matcher.exhausted()) return std::nullopt;
  }
  return std::nullopt;
}

size_t PatternRegExp::group_count() const { return static_cast<size_t>(program_->group_count); }

}  // namespace pavo::url_pattern_internal
