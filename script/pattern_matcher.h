#pragma once
// A compiled regular expression of script code (the language's pattern syntax: ECMAScript-like,
// with \xhh and \uhhhh) and its matcher. Matching backtracks on the heap, never on the stack, and
// stops at fixed limits of work and memory: a pattern that would backtrack without end, or a
// text too long for it, raises a run-time error instead of exhausting the process.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct pcre2_real_match_data_32;  // the matcher's workspace (pcre2.h, 32-bit code units)

namespace nimbra::script {

struct PatternMatch {
  std::size_t begin = 0;  // in characters
  std::size_t end = 0;
  // Each group's [begin, end), or nullopt when the group took no part in the match.
  std::vector<std::optional<std::pair<std::size_t, std::size_t>>> groups;
};

class PatternMatcher {
 public:
  // 5017 "Syntax error in regular expression" when `pattern` is not a valid pattern.
  PatternMatcher(std::u32string_view pattern, bool ignoreCase, bool multiline);
  ~PatternMatcher();
  PatternMatcher(const PatternMatcher&) = delete;
  PatternMatcher& operator=(const PatternMatcher&) = delete;

  // The first match that starts at or after `start`; nullopt when there is none. Raises 28
  // "Out of stack space" when the match needs more work or memory than the limits allow.
  std::optional<PatternMatch> Find(std::u32string_view subject, std::size_t start) const {
    return Find(subject, start, true, nullptr);
  }

  // Hands `visit` every match from the start, each search going on after the previous match
  // (one character further after an empty one); only the first unless `all`.
  void ForEachMatch(std::u32string_view subject, bool all, const std::function<void(PatternMatch&)>& visit) const;

 private:
  // `checkText`: whether the matcher first checks that the whole text is valid (once per text
  // is enough; checking again on every search of a long text would cost its length each time).
  // `data` is the matcher's workspace, kept from one search to the next (null: a fresh one).
  std::optional<PatternMatch> Find(std::u32string_view subject, std::size_t start, bool checkText,
                                   ::pcre2_real_match_data_32* data) const;

  struct Compiled;
  std::unique_ptr<Compiled> compiled_;
};

}  // namespace nimbra::script
