/*
 * Translates the parsed tree into a flat instruction list for the backtracking matcher.
 * GenerateProgram first records whether a match can only begin at position 0, then CodeGenerator
 * walks the tree, appending instructions and patching jump targets once the code they point to is
 * placed. Slots 0 and 1 hold the whole match, the pairs after them the groups, and further slots
 * mark where loop iterations began. Exceeding a size or repeat limit returns false and may leave
 * the code incomplete.
 */
#include "support/url_pattern/regexp_program.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "support/url_pattern/unicode.h"

namespace pavo::url_pattern_internal::regexp {
namespace {

// Each optional iteration of a{0,10000} takes four instructions, so the program has 40003 and
// fits; (a){0,10000} needs seven per iteration and is refused.
constexpr size_t kMaxProgramSize = 50000;
constexpr int kMaxRepeatCount = 10000;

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
      case Node::Kind::kAny: Emit({Op::kAny, backward}); return true;
      case Node::Kind::kSet: Emit({Op::kSet, backward, false, node.set_index}); return true;
      case Node::Kind::kSequence:
        // Backward code reads from right to left, so the last child has to be matched first.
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
        // For a|b placed at 1: split at 1 to 2 or 4, a at 2, jump at 3 to 5, b at 4. The earlier
        // alternative is the split's first target, so it is tried first.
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
        // Backward code reaches the group's right edge first, so the end slot is saved before the
        // begin slot and begin <= end still holds.
        Emit({Op::kSave, false, false, backward ? start + 1 : start});
        if (!EmitNode(*node.children[0], backward)) return false;
        Emit({Op::kSave, false, false, backward ? start : start + 1});
        return true;
      }
      case Node::Kind::kRepeat: return EmitRepeat(node, backward);
      case Node::Kind::kAssertStart: Emit({Op::kAssertStart}); return true;
      case Node::Kind::kAssertEnd: Emit({Op::kAssertEnd}); return true;
      case Node::Kind::kWordBoundary: Emit({Op::kWordBoundary}); return true;
      case Node::Kind::kNotWordBoundary: Emit({Op::kNotWordBoundary}); return true;
      case Node::Kind::kLookaround: {
        // The body takes its direction from the lookaround itself, not from the enclosing code. It
        // starts right after kLook and ends in its own kMatch; the address patched into a is where
        // the outer code goes on.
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
    // An unbounded repeat has max -1, which passes this test.
    if (node.min > kMaxRepeatCount || node.max > kMaxRepeatCount) return false;
    const Node& body = *node.children[0];
    const bool has_groups = node.end_group > node.first_group;
    auto emit_iteration = [&](int mark_slot) {
      if (mark_slot >= 0) Emit({Op::kMark, false, false, mark_slot});
      // In (?:(a)|b)* over "ab", the second iteration clears group 1, so it ends up unset rather
      // than still holding "a".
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
    // The iterations can share one mark slot because each one's kProgress runs before the next
    // one's kMark.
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
    // The exit address is known only now. The splits all leave to the same place, since giving up
    // one iteration gives up the later ones too.
    for (int split : splits) SetSplit(split, program_.code[split].a, Here(), node.greedy);
    return true;
  }

  void SetSplit(int split, int body, int exit, bool greedy) {
    // The matcher tries a first, so swapping the two targets is all it takes to make a repeat
    // lazy.
    program_.code[split].a = greedy ? body : exit;
    program_.code[split].b = greedy ? exit : body;
  }

  RegExpProgram& program_;
  int next_slot_;
};

// A wrong true would lose matches, while false only costs extra start positions, so kinds not
// handled here, such as repeats, give false.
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

bool GenerateProgram(const Node& root, RegExpProgram& program) {
  program.anchored = StartsAnchored(root);
  CodeGenerator generator(program);
  return generator.Generate(root);
}

}  // namespace pavo::url_pattern_internal::regexp
