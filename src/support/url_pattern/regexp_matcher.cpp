/*
 * Executes a program over code points by backtracking on an explicit stack. MatchLeftmost tries
 * start positions from left to right, and Run follows the instructions from each; splits push the
 * untaken branch and slot writes push the old value, so a failure can rewind to the latest choice.
 * Lookarounds recurse into Run on the same stack and slots. The step count carries over from one
 * start position to the next, and running out ends the search without a match.
 */
#include "support/url_pattern/regexp_program.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "support/url_pattern/unicode.h"

namespace pavo::url_pattern_internal::regexp {
namespace {

// Bounds that keep a hostile pattern or input from costing unbounded memory
// or time.
constexpr uint64_t kStepBudget = 2000000;
// From one start, .* spends five steps and two entries per character, so the step budget runs out
// first, after about 400,000 characters.
constexpr size_t kMaxBacktrackEntries = 1000000;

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
    // pos lies between characters: backward reading takes the one before it, forward reading the
    // one after.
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
    // Positions outside the input count as non-word, so \b holds at 0 when the input begins with a
    // word character.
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
    // A group that has not taken part, or is still open, matches the empty string.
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
    // Entries below base belong to an enclosing Run, so a lookaround body must not pop them.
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
              // c is not folded here, so in a case-insensitive program the set must already be
              // closed over case, as CaseClosed does.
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
        case Op::kJump: pc = inst.a; break;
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
          // Fails an iteration that ended where it began, which stops (a*)* from looping on empty
          // matches.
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
          // Must come before the result is used: a search cut short returns false, which a
          // negative lookaround would take for success.
          if (exhausted_) return false;
          if (inst.negative) {
            // The inner Run dropped its undo entries on matching, so the captures are put back
            // from the copy.
            if (matched) slots_ = before;
            ok = !matched;
          } else {
            ok = matched;
            // The captures stay, but the inner undo entries are gone; pushing the old values here
            // lets later backtracking rewind them. The body's own alternatives are not kept, so
            // backtracking does not look for another way to match it.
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
        // Discards this Run's open alternatives and undo entries, while the slots keep the
        // captures.
        case Op::kMatch: stack_.resize(base); return true;
      }
      if (ok) continue;
      // Backtrack: undo slot writes until the most recent open alternative.
      bool resumed = false;
      while (stack_.size() > base) {
        const Entry entry = stack_.back();
        stack_.pop_back();
        if (entry.restore) {
          // Entries come off newest first, so a slot written twice ends with its oldest value.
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

}  // namespace

std::optional<std::vector<int>> MatchLeftmost(const RegExpProgram& program,
                                              std::u32string_view input) {
  Matcher matcher(program, input);
  // input.size() is itself a start position, so an empty match at the very end is found and an
  // empty input still gets one try.
  const size_t last_start = program.anchored ? 0 : input.size();
  for (size_t start = 0; start <= last_start; ++start) {
    if (matcher.MatchAt(start)) return matcher.slots();
    if (matcher.exhausted()) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace pavo::url_pattern_internal::regexp
