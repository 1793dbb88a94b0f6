#include "script/pattern_matcher.h"

#define PCRE2_CODE_UNIT_WIDTH 32
#include <pcre2.h>

#include "platform/error.h"
#include "values/variant.h"

namespace nimbra::script {
namespace {

// Calls of the matcher's inner loop for one search; a pattern that backtracks without end
// reaches this in well under a second.
constexpr std::uint32_t kMatchLimit = 20'000'000;
// Nesting of backtracking points (one per repetition of a group, for example).
constexpr std::uint32_t kDepthLimit = 2'000'000;
// Heap the matcher may use for its backtracking points, in KiB.
constexpr std::uint32_t kHeapLimitKiB = 256 * 1024;

struct CodeDeleter {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchContextDeleter {
  void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
};
struct MatchDataDeleter {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

}  // namespace

struct PatternMatcher::Compiled {
  std::unique_ptr<pcre2_code, CodeDeleter> code;
  std::unique_ptr<pcre2_match_context, MatchContextDeleter> context;
};

PatternMatcher::PatternMatcher(std::u32string_view pattern, bool ignoreCase, bool multiline)
    : compiled_(std::make_unique<Compiled>()) {
  // \uhhhh and \xhh as the language writes them; "$" ends the text only (not before a final
  // line end) unless Multiline; "[]" and "[^]" are valid classes.
  std::uint32_t options = PCRE2_UTF | PCRE2_ALT_BSUX | PCRE2_ALLOW_EMPTY_CLASS;
  if (ignoreCase) options |= PCRE2_CASELESS;
  options |= multiline ? PCRE2_MULTILINE : PCRE2_DOLLAR_ENDONLY;
  int errorCode = 0;
  PCRE2_SIZE errorOffset = 0;
  compiled_->code.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options,
                                      &errorCode, &errorOffset, nullptr));
  if (!compiled_->code) throw RuntimeError(err::kRegExpSyntax);
  compiled_->context.reset(pcre2_match_context_create(nullptr));
  if (!compiled_->context) throw RuntimeError(err::kOutOfMemory);
  pcre2_set_match_limit(compiled_->context.get(), kMatchLimit);
  pcre2_set_depth_limit(compiled_->context.get(), kDepthLimit);
  pcre2_set_heap_limit(compiled_->context.get(), kHeapLimitKiB);
}

PatternMatcher::~PatternMatcher() = default;

namespace {

std::unique_ptr<pcre2_match_data, MatchDataDeleter> NewMatchData(const pcre2_code* code) {
  std::unique_ptr<pcre2_match_data, MatchDataDeleter> data(pcre2_match_data_create_from_pattern(code, nullptr));
  if (!data) throw RuntimeError(err::kOutOfMemory);
  return data;
}

}  // namespace

std::optional<PatternMatch> PatternMatcher::Find(std::u32string_view subject, std::size_t start, bool checkText,
                                                 pcre2_match_data* workspace) const {
  if (start > subject.size()) return std::nullopt;
  std::unique_ptr<pcre2_match_data, MatchDataDeleter> fresh;
  if (!workspace) {
    fresh = NewMatchData(compiled_->code.get());
    workspace = fresh.get();
  }
  pcre2_match_data* data = workspace;
  const int rc = pcre2_match(compiled_->code.get(), reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(),
                             start, checkText ? 0 : PCRE2_NO_UTF_CHECK, data, compiled_->context.get());
  if (rc == PCRE2_ERROR_NOMATCH) return std::nullopt;
  if (rc == PCRE2_ERROR_NOMEMORY) throw RuntimeError(err::kOutOfMemory);
  if (rc < 0) throw RuntimeError(err::kOutOfStackSpace);  // over a limit: the pattern is too costly here
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
  std::uint32_t captures = 0;
  pcre2_pattern_info(compiled_->code.get(), PCRE2_INFO_CAPTURECOUNT, &captures);
  PatternMatch match;
  match.begin = ovector[0];
  match.end = ovector[1];
  for (std::uint32_t g = 1; g <= captures; ++g) {
    const PCRE2_SIZE b = ovector[2 * g];
    const PCRE2_SIZE e = ovector[2 * g + 1];
    // Groups past the last one that matched are not in rc's count; their slots are unset.
    if (static_cast<int>(g) < rc && b != PCRE2_UNSET) {
      match.groups.emplace_back(std::make_pair(b, e));
    } else {
      match.groups.emplace_back(std::nullopt);
    }
  }
  return match;
}

void PatternMatcher::ForEachMatch(std::u32string_view subject, bool all,
                                  const std::function<void(PatternMatch&)>& visit) const {
  const auto workspace = NewMatchData(compiled_->code.get());
  std::size_t start = 0;
  bool checkText = true;
  while (auto m = Find(subject, start, checkText, workspace.get())) {
    checkText = false;
    start = m->end == m->begin ? m->end + 1 : m->end;
    visit(*m);
    if (!all) break;
  }
}

}  // namespace nimbra::script
