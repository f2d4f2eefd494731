/*
 * Cuts a pattern string into component patterns with a state machine that runs over its tokens.
 * The main loop moves the token index and deals with the end token and brace groups, while the
 * per-state step reacts to separators. A state change stores the text since the component's start
 * in the field of the state being left. Where only a later token shows which component is being
 * read, the index goes back to that start and the same tokens are read again in another state. The
 * protocol is also compiled here, since matching a special scheme changes how the rest is split.
 */
#include "support/url_pattern/constructor_string.h"

#include <string>
#include <utility>
#include <vector>

#include "support/url_pattern/canon.h"
#include "support/url_pattern/component.h"
#include "support/url_pattern/tokenizer.h"

namespace pavo::url_pattern_internal {
namespace {

// kInit and kAuthority are undecided states with no field of their own: they scan ahead for a
// telling separator, then the tokens are read again in the state that fits.
enum class State {
  kInit,
  kProtocol,
  kAuthority,
  kUsername,
  kPassword,
  kHostname,
  kPort,
  kPathname,
  kSearch,
  kHash,
  kDone,
};

// Walks the tokens (made with the lenient policy, so nothing fails here)
// looking for the separators between components outside "{...}" groups.
class ConstructorStringParser {
 public:
  ConstructorStringParser(std::string_view input, std::vector<Token> tokens)
      : input_(input), tokens_(std::move(tokens)) {}

  Result<UrlPatternInit> Run() {
    while (token_index_ < tokens_.size()) {
      // Reset on each pass, because ChangeState and the rewinds set it to 0 after placing the
      // index themselves.
      token_increment_ = 1;
      if (tokens_[token_index_].type == TokenType::kEnd) {
        if (state_ == State::kInit) {
          // No protocol: a relative pattern, starting with the pathname,
          // the search or the hash.
          Rewind();
          // The index is back on the first token here. As the state is still kInit, ChangeState
          // stores nothing and fills in no earlier component, so "?q" sets the search alone.
          if (IsHashPrefix()) {
            ChangeState(State::kHash, 1);
          } else if (IsSearchPrefix()) {
            ChangeState(State::kSearch, 1);
          } else {
            ChangeState(State::kPathname, 0);
          }
          token_index_ += token_increment_;
          continue;
        }
        if (state_ == State::kAuthority) {
          // No "@": no username or password.
          RewindAndSetState(State::kHostname);
          token_index_ += token_increment_;
          continue;
        }
        // Stores the last component. The end token is tested before the group depth, so an
        // unclosed "{" still gets here.
        ChangeState(State::kDone, 0);
        break;
      }
      if (tokens_[token_index_].type == TokenType::kOpen) {
        ++group_depth_;
        token_index_ += token_increment_;
        continue;
      }
      if (group_depth_ > 0) {
        if (tokens_[token_index_].type == TokenType::kClose) {
          --group_depth_;
        } else {
          token_index_ += token_increment_;
          continue;
        }
      }
      PAVO_RETURN_IF_ERROR(Step());
      token_index_ += token_increment_;
    }
    // A hostname that ChangeState filled in as "" counts as given here too.
    if (result_.hostname && !result_.port) result_.port = "";
    return std::move(result_);
  }

 private:
  Result<void> Step() {
    switch (state_) {
      case State::kInit:
        // Going back to the start lets kProtocol meet this same ":" and cut the text before it.
        if (IsNonSpecialPatternChar(token_index_, ":")) RewindAndSetState(State::kProtocol);
        break;
      case State::kProtocol:
        if (IsNonSpecialPatternChar(token_index_, ":")) {
          // Must run before ChangeState, which moves the component start that the protocol text is
          // cut from. A protocol pattern that does not compile fails the whole parse.
          if (Result<void> computed = ComputeProtocolMatchesSpecialScheme(); !computed.ok()) {
            return computed;
          }
          State next_state = State::kPathname;
          size_t skip = 1;
          if (NextIsAuthoritySlashes()) {
            next_state = State::kAuthority;
            // Counts tokens: ":" and the two slashes. A special scheme without slashes still goes
            // to the authority, skipping just the ":".
            skip = 3;
          } else if (protocol_matches_special_scheme_) {
            next_state = State::kAuthority;
          }
          ChangeState(next_state, skip);
        }
        break;
      case State::kAuthority:
        if (IsNonSpecialPatternChar(token_index_, "@")) {
          RewindAndSetState(State::kUsername);
        } else if (IsNonSpecialPatternChar(token_index_, "/") || IsSearchPrefix() ||
                   IsHashPrefix()) {
          RewindAndSetState(State::kHostname);
        }
        break;
      case State::kUsername:
        if (IsNonSpecialPatternChar(token_index_, ":")) {
          ChangeState(State::kPassword, 1);
        } else if (IsNonSpecialPatternChar(token_index_, "@")) {
          ChangeState(State::kHostname, 1);
        }
        break;
      case State::kPassword:
        if (IsNonSpecialPatternChar(token_index_, "@")) ChangeState(State::kHostname, 1);
        break;
      case State::kHostname:
        // A ":" inside brackets belongs to an IPv6 address: "[::1]" keeps its colons because the
        // depth is 1 there.
        if (IsNonSpecialPatternChar(token_index_, "[")) {
          ++ipv6_bracket_depth_;
        } else if (IsNonSpecialPatternChar(token_index_, "]")) {
          --ipv6_bracket_depth_;
        } else if (IsNonSpecialPatternChar(token_index_, ":") && ipv6_bracket_depth_ == 0) {
          ChangeState(State::kPort, 1);
        } else if (IsNonSpecialPatternChar(token_index_, "/")) {
          // The "/" is part of the pathname, so nothing is skipped; "?" and "#" are not part of
          // their components and are skipped with 1.
          ChangeState(State::kPathname, 0);
        } else if (IsSearchPrefix()) {
          ChangeState(State::kSearch, 1);
        } else if (IsHashPrefix()) {
          ChangeState(State::kHash, 1);
        }
        break;
      case State::kPort:
        if (IsNonSpecialPatternChar(token_index_, "/")) {
          ChangeState(State::kPathname, 0);
        } else if (IsSearchPrefix()) {
          ChangeState(State::kSearch, 1);
        } else if (IsHashPrefix()) {
          ChangeState(State::kHash, 1);
        }
        break;
      case State::kPathname:
        if (IsSearchPrefix()) {
          ChangeState(State::kSearch, 1);
        } else if (IsHashPrefix()) {
          ChangeState(State::kHash, 1);
        }
        break;
      case State::kSearch:
        if (IsHashPrefix()) ChangeState(State::kHash, 1);
        break;
      case State::kHash:
      case State::kDone: break;
    }
    return {};
  }

  // Gives null for the states that hold no text, which tells ChangeState to store nothing.
  std::optional<std::string>* Field(State state) {
    switch (state) {
      case State::kProtocol: return &result_.protocol;
      case State::kUsername: return &result_.username;
      case State::kPassword: return &result_.password;
      case State::kHostname: return &result_.hostname;
      case State::kPort: return &result_.port;
      case State::kPathname: return &result_.pathname;
      case State::kSearch: return &result_.search;
      case State::kHash: return &result_.hash;
      default: return nullptr;
    }
  }

  // The text has to be stored first, since it ends at the current token and starts at
  // component_start_, both of which move below.
  void ChangeState(State new_state, size_t skip) {
    if (std::optional<std::string>* field = Field(state_)) *field = MakeComponentString();
    if (state_ != State::kInit && new_state != State::kDone) {
      // Components between the last one given and the next are empty, not
      // wildcards.
      const bool before_hostname = state_ == State::kProtocol || state_ == State::kAuthority ||
                                   state_ == State::kUsername || state_ == State::kPassword;
      const bool before_pathname =
          before_hostname || state_ == State::kHostname || state_ == State::kPort;
      if (before_hostname &&
          (new_state == State::kPort || new_state == State::kPathname ||
           new_state == State::kSearch || new_state == State::kHash) &&
          !result_.hostname) {
        result_.hostname = "";
      }
      if (before_pathname && (new_state == State::kSearch || new_state == State::kHash) &&
          !result_.pathname) {
        result_.pathname = protocol_matches_special_scheme_ ? "/" : "";
      }
      if ((before_pathname || state_ == State::kPathname) && new_state == State::kHash &&
          !result_.search) {
        result_.search = "";
      }
    }
    state_ = new_state;
    token_index_ += skip;
    component_start_ = token_index_;
    token_increment_ = 0;
  }

  void Rewind() {
    token_index_ = component_start_;
    token_increment_ = 0;
  }

  void RewindAndSetState(State state) {
    Rewind();
    state_ = state;
  }

  // Lookahead past the end gets the last token, so the token list must not be empty.
  const Token& SafeToken(size_t index) const {
    return index < tokens_.size() ? tokens_[index] : tokens_.back();
  }

  // Escaped and invalid characters count as separators like plain ones; a name, regexp or modifier
  // token with the same text does not.
  bool IsNonSpecialPatternChar(size_t index, std::string_view value) const {
    const Token& token = SafeToken(index);
    if (token.value != value) return false;
    return token.type == TokenType::kChar || token.type == TokenType::kEscapedChar ||
           token.type == TokenType::kInvalidChar;
  }

  bool NextIsAuthoritySlashes() const {
    return IsNonSpecialPatternChar(token_index_ + 1, "/") &&
           IsNonSpecialPatternChar(token_index_ + 2, "/");
  }

  // In "/:page?" the "?" follows a name and stays in the pathname.
  bool IsSearchPrefix() const {
    if (IsNonSpecialPatternChar(token_index_, "?")) return true;
    if (tokens_[token_index_].value != "?") return false;
    // A "?" right after a group is its modifier, not the search.
    if (token_index_ == 0) return true;
    const TokenType previous = SafeToken(token_index_ - 1).type;
    return previous != TokenType::kName && previous != TokenType::kRegexp &&
           previous != TokenType::kClose && previous != TokenType::kAsterisk;
  }

  bool IsHashPrefix() const { return IsNonSpecialPatternChar(token_index_, "#"); }

  // Copies from the original input rather than from token values, so escapes and braces stay in
  // the pattern text for the later compile.
  std::string MakeComponentString() const {
    const size_t begin = SafeToken(component_start_).index;
    const size_t end = tokens_[token_index_].index;
    return std::string(input_.substr(begin, end > begin ? end - begin : 0));
  }

  // Tests the compiled pattern rather than its text, so "http{s}?" counts as special because it
  // matches "http".
  Result<void> ComputeProtocolMatchesSpecialScheme() {
    return UrlPatternComponent::Compile(MakeComponentString(), CanonicalizeProtocol,
                                        DefaultPatternOptions())
        .transform([this](const UrlPatternComponent& protocol) {
          if (MatchesSpecialScheme(protocol)) protocol_matches_special_scheme_ = true;
        });
  }

  // A view that the token offsets index into; the caller's text must outlive the parser.
  std::string_view input_;
  std::vector<Token> tokens_;
  UrlPatternInit result_;
  // An index into tokens_, not an offset into input_.
  size_t component_start_ = 0;
  size_t token_index_ = 0;
  size_t token_increment_ = 1;
  size_t group_depth_ = 0;
  int ipv6_bracket_depth_ = 0;  // a stray "]" may take it below zero
  bool protocol_matches_special_scheme_ = false;
  State state_ = State::kInit;
};

}  // namespace

Result<UrlPatternInit> ParseConstructorString(std::string_view input) {
  return Tokenize(input, TokenizePolicy::kLenient).and_then([&](std::vector<Token> tokens) {
    return ConstructorStringParser(input, std::move(tokens)).Run();
  });
}

}  // namespace pavo::url_pattern_internal
