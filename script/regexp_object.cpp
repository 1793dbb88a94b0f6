// RegExp and its results (MatchCollection, Match, SubMatches). Subjects are matched as code
// points, so FirstIndex and Length count characters.
#include <optional>

#include "script/coercion.h"
#include "script/pattern_matcher.h"
#include "script/script_objects.h"
#include "script/unicode_text.h"

namespace nimbra::script {
namespace {

// Matches one Execute may give, as many as the elements of an array.
constexpr std::size_t kMaxMatches = std::size_t{1} << 20;

// Goes through ToCodePoints, so invalid UTF-8 in script text becomes replacement characters and
// indices count code points.
std::u32string Wide(std::string_view utf8) { return ToCodePoints(utf8); }

std::string Narrow(const std::u32string& wide) { return ToUtf8(wide); }

// A match copied out of its subject, so Match objects stay usable after the subject string is
// gone. firstIndex is a code-point offset, and groups has one slot per capture group, nullopt for
// a group that took no part.
struct MatchData {
  std::u32string value;
  long firstIndex = 0;
  std::vector<std::optional<std::u32string>> groups;
};

class SubMatchesObject : public Object {
 public:
  explicit SubMatchesObject(std::vector<std::optional<std::u32string>> groups) : groups_(std::move(groups)) {}
  std::string ClassName() const override { return "ISubMatches"; }
  // An empty name is the default member, so s(0) reaches Item. Indices start at 0 for the first
  // group: with two groups, s(1) is the second and s(2) raises. A group that did not take part
  // reads as Empty.
  Variant Invoke(std::string_view name, InvokeKind kind, std::vector<Variant>& args) override {
    if (kind != InvokeKind::kCall) throw RuntimeError(err::kNoSuchMember, name);
    if (name.empty() || MemberNameIs(name, "Item")) {
      RequireArgumentCount(args, 1, 1);
      const long i = ToLong(args[0]);
      if (i < 0 || static_cast<std::size_t>(i) >= groups_.size()) throw RuntimeError(err::kInvalidProcedureCall);
      const auto& g = groups_[static_cast<std::size_t>(i)];
      return g ? Variant::String(Narrow(*g)) : Variant();
    }
    if (MemberNameIs(name, "Count")) {
      RequireArgumentCount(args, 0, 0);
      return Variant::Long(static_cast<std::int32_t>(groups_.size()));
    }
    throw RuntimeError(err::kNoSuchMember, name);
  }
  // For Each sees the same values as Item, in group order.
  std::vector<Variant> Enumerate() override {
    std::vector<Variant> values;
    for (const auto& g : groups_) values.push_back(g ? Variant::String(Narrow(*g)) : Variant());
    return values;
  }

 private:
  std::vector<std::optional<std::u32string>> groups_;
};

class MatchObject : public Object {
 public:
  explicit MatchObject(MatchData data) : data_(std::move(data)) {}
  std::string ClassName() const override { return "IMatch2"; }
  Variant Invoke(std::string_view name, InvokeKind kind, std::vector<Variant>& args) override {
    if (kind != InvokeKind::kCall) throw RuntimeError(err::kNoSuchMember, name);
    if (MemberNameIs(name, "SubMatches")) {
      // Built anew from a copy of the groups on every access.
      auto subMatches = std::make_shared<SubMatchesObject>(data_.groups);
      // m.SubMatches(i) reaches the collection's item.
      if (!args.empty()) return subMatches->Invoke("", InvokeKind::kCall, args);
      return Variant::Object(std::move(subMatches));
    }
    // What remains are read-only properties that take no arguments.
    RequireArgumentCount(args, 0, 0);
    if (name.empty() || MemberNameIs(name, "Value")) return Variant::String(Narrow(data_.value));
    if (MemberNameIs(name, "FirstIndex")) return Variant::Long(static_cast<std::int32_t>(data_.firstIndex));
    // In code points: a match of "é" has Length 1.
    if (MemberNameIs(name, "Length")) return Variant::Long(static_cast<std::int32_t>(data_.value.size()));
    throw RuntimeError(err::kNoSuchMember, name);
  }

 private:
  MatchData data_;
};

class MatchCollectionObject : public Object {
 public:
  explicit MatchCollectionObject(std::vector<Variant> matches) : matches_(std::move(matches)) {}
  std::string ClassName() const override { return "IMatchCollection2"; }
  Variant Invoke(std::string_view name, InvokeKind kind, std::vector<Variant>& args) override {
    if (kind != InvokeKind::kCall) throw RuntimeError(err::kNoSuchMember, name);
    if (name.empty() || MemberNameIs(name, "Item")) {
      RequireArgumentCount(args, 1, 1);
      const long i = ToLong(args[0]);
      if (i < 0 || static_cast<std::size_t>(i) >= matches_.size()) throw RuntimeError(err::kInvalidProcedureCall);
      // Hands back the stored variant, so repeated access reaches the same Match object.
      return matches_[static_cast<std::size_t>(i)];
    }
    if (MemberNameIs(name, "Count")) {
      RequireArgumentCount(args, 0, 0);
      return Variant::Long(static_cast<std::int32_t>(matches_.size()));
    }
    throw RuntimeError(err::kNoSuchMember, name);
  }
  std::vector<Variant> Enumerate() override { return matches_; }

 private:
  std::vector<Variant> matches_;
};

class RegExpObject : public Object {
 public:
  std::string ClassName() const override { return "IRegExp2"; }

  Variant Invoke(std::string_view name, InvokeKind kind, std::vector<Variant>& args) override {
    // Any kind other than a call is an assignment, and only the four properties below accept one.
    const bool put = kind != InvokeKind::kCall;
    if (MemberNameIs(name, "Pattern")) return Property(put, args, [&](const Variant& v) { pattern_ = ToText(v); },
                                                       Variant::String(pattern_));
    if (MemberNameIs(name, "IgnoreCase")) return Property(put, args, [&](const Variant& v) { ignoreCase_ = ToBool(v); },
                                                          Variant::Boolean(ignoreCase_));
    if (MemberNameIs(name, "Global")) return Property(put, args, [&](const Variant& v) { global_ = ToBool(v); },
                                                      Variant::Boolean(global_));
    if (MemberNameIs(name, "Multiline")) return Property(put, args, [&](const Variant& v) { multiline_ = ToBool(v); },
                                                         Variant::Boolean(multiline_));
    if (put) throw RuntimeError(err::kNoSuchMember, name);
    // Searches once from the start, whatever Global says.
    if (MemberNameIs(name, "Test")) {
      RequireArgumentCount(args, 1, 1);
      const std::u32string subject = Wide(ToText(args[0]));
      return Variant::Boolean(Compiled().Find(subject, 0).has_value());
    }
    if (MemberNameIs(name, "Execute")) {
      RequireArgumentCount(args, 1, 1);
      std::vector<Variant> matches;
      // Matches raises before any Match object is made when there are more than kMaxMatches.
      for (MatchData& m : Matches(Wide(ToText(args[0])))) {
        matches.push_back(Variant::Object(std::make_shared<MatchObject>(std::move(m))));
      }
      return Variant::Object(std::make_shared<MatchCollectionObject>(std::move(matches)));
    }
    if (MemberNameIs(name, "Replace")) {
      RequireArgumentCount(args, 2, 2);
      return Variant::String(Narrow(Replace(Wide(ToText(args[0])), Wide(ToText(args[1])))));
    }
    throw RuntimeError(err::kNoSuchMember, name);
  }

 private:
  template <typename Setter>
  Variant Property(bool put, std::vector<Variant>& args, Setter set, Variant current) {
    if (put) {
      RequireArgumentCount(args, 1, 1);
      set(args[0]);
      compiled_.reset();
      return {};
    }
    RequireArgumentCount(args, 0, 0);
    return current;
  }

  const PatternMatcher& Compiled() {
    // When the constructor raises, compiled_ stays null, so every later use tries again and raises
    // again until the pattern changes.
    if (!compiled_) compiled_ = std::make_unique<PatternMatcher>(Wide(pattern_), ignoreCase_, multiline_);
    return *compiled_;
  }

  static MatchData DataOf(const std::u32string& subject, const PatternMatch& m) {
    MatchData data;
    // An empty match gives an empty value at its position.
    data.value = subject.substr(m.begin, m.end - m.begin);
    data.firstIndex = static_cast<long>(m.begin);
    for (const auto& g : m.groups) {
      data.groups.push_back(g ? std::optional<std::u32string>(subject.substr(g->first, g->second - g->first))
                              : std::nullopt);
    }
    return data;
  }

  // The matches Execute gives, as many as an array may hold (7 "Out of memory" beyond).
  std::vector<MatchData> Matches(const std::u32string& subject) {
    std::vector<MatchData> out;
    // With Global false, ForEachMatch stops after the first match.
    Compiled().ForEachMatch(subject, global_, [&](PatternMatch& m) {
      if (out.size() >= kMaxMatches) throw RuntimeError(err::kOutOfMemory);
      out.push_back(DataOf(subject, m));
    });
    return out;
  }

  // The replacement text with $1..$99, $& (the match), $` and $' (before and after it) and $$.
  static std::u32string Expand(const std::u32string& replacement, const std::u32string& subject, const MatchData& m) {
    std::u32string out;
    for (std::size_t i = 0; i < replacement.size(); ++i) {
      const char32_t c = replacement[i];
      // A "$" as the last character stays literal.
      if (c != U'$' || i + 1 >= replacement.size()) {
        out.push_back(c);
        continue;
      }
      const char32_t n = replacement[i + 1];
      if (n == U'$') {
        out.push_back(U'$');
        ++i;
      } else if (n == U'&') {
        out += m.value;
        ++i;
      } else if (n == U'`') {
        out += subject.substr(0, static_cast<std::size_t>(m.firstIndex));
        ++i;
      } else if (n == U'\'') {
        out += subject.substr(static_cast<std::size_t>(m.firstIndex) + m.value.size());
        ++i;
      } else if (n >= U'0' && n <= U'9') {
        std::size_t group = static_cast<std::size_t>(n - U'0');
        std::size_t used = 1;
        // Two digits are taken only when they name an existing group. With 3 groups, "$12" is
        // group 1 followed by "2". With 12 groups, it is group 12.
        if (i + 2 < replacement.size() && replacement[i + 2] >= U'0' && replacement[i + 2] <= U'9') {
          const std::size_t two = group * 10 + static_cast<std::size_t>(replacement[i + 2] - U'0');
          if (two >= 1 && two <= m.groups.size()) group = two, used = 2;
        }
        // "$0", or a number past the group count, keeps the "$", and the digits are copied as
        // plain text on later passes. A group that did not take part inserts nothing.
        if (group >= 1 && group <= m.groups.size()) {
          if (m.groups[group - 1]) out += *m.groups[group - 1];
          i += used;
        } else {
          out.push_back(c);
        }
      } else {
        out.push_back(c);
      }
      // Four bytes per code point bounds the UTF-8 size of the result. Checking after every step
      // stops a long expansion early.
      CheckTextSize(out.size() * 4);
    }
    return out;
  }

  std::u32string Replace(const std::u32string& subject, const std::u32string& replacement) {
    std::u32string out;
    std::size_t done = 0;
    Compiled().ForEachMatch(subject, global_, [&](PatternMatch& found) {
      const MatchData m = DataOf(subject, found);
      // done is the end of the previous match. The text between matches is copied unchanged. For
      // "x*" on "ab" with Global and replacement "-", empty matches come at 0, 1 and 2, giving
      // "-a-b-".
      out.append(subject, done, static_cast<std::size_t>(m.firstIndex) - done);
      out += Expand(replacement, subject, m);
      CheckTextSize(out.size() * 4);
      done = static_cast<std::size_t>(m.firstIndex) + m.value.size();
    });
    // The rest after the last match, or the whole subject when nothing matched.
    out.append(subject, done, std::u32string::npos);
    return out;
  }

  // Kept as UTF-8 and converted to code points only when compiled.
  std::string pattern_;
  bool ignoreCase_ = false;
  bool global_ = false;
  bool multiline_ = false;
  // Null until first use and after every property assignment.
  std::unique_ptr<PatternMatcher> compiled_;
};

}  // namespace

// Each call gives a fresh object with an empty pattern and all three flags false.
ObjectPtr NewRegExp() { return std::make_shared<RegExpObject>(); }

}  // namespace nimbra::script
