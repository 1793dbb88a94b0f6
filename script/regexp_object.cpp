// RegExp and its results (MatchCollection, Match, SubMatches). Patterns use the ECMAScript
// syntax of std::regex; subjects are matched as code points, so FirstIndex and Length count
// characters.
#include <locale>
#include <optional>
#include <regex>

#include "script/coercion.h"
#include "script/script_objects.h"
#include "script/unicode_text.h"

namespace nimbra::script {
namespace {

std::wstring Wide(std::string_view utf8) {
  const std::u32string chars = ToCodePoints(utf8);
  return std::wstring(chars.begin(), chars.end());
}

std::string Narrow(const std::wstring& wide) {
  return ToUtf8(std::u32string(wide.begin(), wide.end()));
}

struct MatchData {
  std::wstring value;
  long firstIndex = 0;
  std::vector<std::optional<std::wstring>> groups;
};

class SubMatchesObject : public Object {
 public:
  explicit SubMatchesObject(std::vector<std::optional<std::wstring>> groups) : groups_(std::move(groups)) {}
  std::string ClassName() const override { return "ISubMatches"; }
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
  std::vector<Variant> Enumerate() override {
    std::vector<Variant> values;
    for (const auto& g : groups_) values.push_back(g ? Variant::String(Narrow(*g)) : Variant());
    return values;
  }

 private:
  std::vector<std::optional<std::wstring>> groups_;
};

class MatchObject : public Object {
 public:
  explicit MatchObject(MatchData data) : data_(std::move(data)) {}
  std::string ClassName() const override { return "IMatch2"; }
  Variant Invoke(std::string_view name, InvokeKind kind, std::vector<Variant>& args) override {
    if (kind != InvokeKind::kCall) throw RuntimeError(err::kNoSuchMember, name);
    if (MemberNameIs(name, "SubMatches")) {
      auto subMatches = std::make_shared<SubMatchesObject>(data_.groups);
      // m.SubMatches(i) reaches the collection's item.
      if (!args.empty()) return subMatches->Invoke("", InvokeKind::kCall, args);
      return Variant::Object(std::move(subMatches));
    }
    RequireArgumentCount(args, 0, 0);
    if (name.empty() || MemberNameIs(name, "Value")) return Variant::String(Narrow(data_.value));
    if (MemberNameIs(name, "FirstIndex")) return Variant::Long(static_cast<std::int32_t>(data_.firstIndex));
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

const std::locale& UnicodeLocale() {
  static const std::locale locale = [] {
    try {
      return std::locale("C.UTF-8");
    } catch (const std::exception&) {
      return std::locale::classic();
    }
  }();
  return locale;
}

class RegExpObject : public Object {
 public:
  std::string ClassName() const override { return "IRegExp2"; }

  Variant Invoke(std::string_view name, InvokeKind kind, std::vector<Variant>& args) override {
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
    if (MemberNameIs(name, "Test")) {
      RequireArgumentCount(args, 1, 1);
      const std::wstring subject = Wide(ToText(args[0]));
      return Variant::Boolean(std::regex_search(subject, Compiled()));
    }
    if (MemberNameIs(name, "Execute")) {
      RequireArgumentCount(args, 1, 1);
      std::vector<Variant> matches;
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

  const std::wregex& Compiled() {
    if (!compiled_) {
      auto flags = std::regex::ECMAScript;
      if (ignoreCase_) flags |= std::regex::icase;
      if (multiline_) flags |= std::regex::multiline;
      try {
        std::wregex re;
        re.imbue(UnicodeLocale());
        re.assign(Wide(pattern_), flags);
        compiled_ = std::move(re);
      } catch (const std::regex_error&) {
        throw RuntimeError(err::kRegExpSyntax);
      }
    }
    return *compiled_;
  }

  std::vector<MatchData> Matches(const std::wstring& subject) {
    std::vector<MatchData> out;
    const std::wregex& re = Compiled();
    try {
      for (auto it = std::wsregex_iterator(subject.begin(), subject.end(), re); it != std::wsregex_iterator(); ++it) {
        const std::wsmatch& m = *it;
        MatchData data;
        data.value = m.str(0);
        data.firstIndex = static_cast<long>(m.position(0));
        for (std::size_t g = 1; g < m.size(); ++g) {
          data.groups.push_back(m[g].matched ? std::optional<std::wstring>(m.str(g)) : std::nullopt);
        }
        out.push_back(std::move(data));
        if (!global_) break;
      }
    } catch (const std::regex_error&) {
      throw RuntimeError(err::kOutOfStackSpace);  // the matcher gave up (too complex)
    }
    return out;
  }

  // The replacement text with $1..$99, $& (the match), $` and $' (before and after it) and $$.
  static std::wstring Expand(const std::wstring& replacement, const std::wstring& subject, const MatchData& m) {
    std::wstring out;
    for (std::size_t i = 0; i < replacement.size(); ++i) {
      const wchar_t c = replacement[i];
      if (c != L'$' || i + 1 >= replacement.size()) {
        out.push_back(c);
        continue;
      }
      const wchar_t n = replacement[i + 1];
      if (n == L'$') {
        out.push_back(L'$');
        ++i;
      } else if (n == L'&') {
        out += m.value;
        ++i;
      } else if (n == L'`') {
        out += subject.substr(0, static_cast<std::size_t>(m.firstIndex));
        ++i;
      } else if (n == L'\'') {
        out += subject.substr(static_cast<std::size_t>(m.firstIndex) + m.value.size());
        ++i;
      } else if (n >= L'0' && n <= L'9') {
        std::size_t group = static_cast<std::size_t>(n - L'0');
        std::size_t used = 1;
        if (i + 2 < replacement.size() && replacement[i + 2] >= L'0' && replacement[i + 2] <= L'9') {
          const std::size_t two = group * 10 + static_cast<std::size_t>(replacement[i + 2] - L'0');
          if (two >= 1 && two <= m.groups.size()) group = two, used = 2;
        }
        if (group >= 1 && group <= m.groups.size()) {
          if (m.groups[group - 1]) out += *m.groups[group - 1];
          i += used;
        } else {
          out.push_back(c);
        }
      } else {
        out.push_back(c);
      }
      CheckTextSize(out.size() * 4);
    }
    return out;
  }

  std::wstring Replace(const std::wstring& subject, const std::wstring& replacement) {
    std::wstring out;
    std::size_t done = 0;
    for (const MatchData& m : Matches(subject)) {
      out.append(subject, done, static_cast<std::size_t>(m.firstIndex) - done);
      out += Expand(replacement, subject, m);
      CheckTextSize(out.size() * 4);
      done = static_cast<std::size_t>(m.firstIndex) + m.value.size();
    }
    out.append(subject, done, std::wstring::npos);
    return out;
  }

  std::string pattern_;
  bool ignoreCase_ = false;
  bool global_ = false;
  bool multiline_ = false;
  std::optional<std::wregex> compiled_;
};

}  // namespace

ObjectPtr NewRegExp() { return std::make_shared<RegExpObject>(); }

}  // namespace nimbra::script
