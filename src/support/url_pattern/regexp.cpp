/*
 * Ties the parser, the code generator and the matcher together behind PatternRegExp. Compile
 * decodes the UTF-8 source, parses it and fills a program that is const from then on. Exec runs
 * that program over the decoded input and turns code-point positions back into byte ranges.
 */
#include "support/url_pattern/regexp.h"

#include <utility>

#include "support/url_pattern/regexp_program.h"
#include "support/url_pattern/regexp_syntax.h"
#include "support/url_pattern/unicode.h"

namespace pavo::url_pattern_internal {

Result<PatternRegExp> PatternRegExp::Compile(std::string_view source, bool ignore_case) {
  const DecodedText decoded = DecodeUtf8(source);
  PAVO_ASSIGN_OR_RETURN(
      auto parsed,
      regexp::ParseRegExp(decoded.code_points, ignore_case).transform_error([&](auto e) {
        return "invalid regular expression /" + std::string(source) + "/: " + e;
      }));
  auto program = std::make_shared<RegExpProgram>();
  program->group_count = parsed.group_count;
  program->sets = std::move(parsed.sets);
  program->ignore_case = ignore_case;
  // GenerateProgram reads group_count and ignore_case from the program, so both must be set by
  // now.
  if (!regexp::GenerateProgram(*parsed.root, *program)) {
    return Fail("regular expression too large: /" + std::string(source) + "/");
  }
  return PatternRegExp(std::move(program));
}

std::optional<RegExpCaptures> PatternRegExp::Exec(std::string_view input) const {
  const DecodedText decoded = DecodeUtf8(input);
  const std::optional<std::vector<int>> slots =
      regexp::MatchLeftmost(*program_, decoded.code_points);
  if (!slots) return std::nullopt;
  RegExpCaptures captures(program_->group_count + 1);
  for (size_t group = 0; group < captures.size(); ++group) {
    const int begin = (*slots)[2 * group];
    const int end = (*slots)[2 * group + 1];
    if (begin < 0 || end < 0) continue;
    // Slots count code points but substr counts bytes: in U+00E9 followed by "a", the "a" is at
    // position 1 and byte 2. A match may end at the input's end, so offsets needs an entry past
    // the last character.
    const size_t from = decoded.offsets[begin];
    captures[group] = std::string(input.substr(from, decoded.offsets[end] - from));
  }
  return captures;
}

size_t PatternRegExp::group_count() const { return static_cast<size_t>(program_->group_count); }

}  // namespace pavo::url_pattern_internal
