/*
 * Keeps the number, description and source of the last caught run-time error: Set fills them from
 * an Error and Clear empties them. Invoke exposes them to script code, treating an empty name as
 * Number; only Number, Description and Source accept a put, and Clear, Raise, HelpFile and
 * HelpContext answer calls only. Raise does not store anything itself: it throws an Error, and the
 * interpreter, when the running frame has Resume Next set, catches it and passes it to Set.
 */
#include "script/err_object.h"

#include "script/coercion.h"

namespace nimbra::script {

void ErrObject::Set(const Error& error) {
  number_ = error.Number();
  description_ = error.Description();
  source_ = error.Source();
}

void ErrObject::Clear() {
  number_ = 0;
  description_.clear();
  source_.clear();
}

Variant ErrObject::Invoke(std::string_view name, InvokeKind kind, std::vector<Variant>& args) {
  // Any kind other than a plain call, whether a put or a put by reference, is treated as a store
  // to the member.
  const bool put = kind != InvokeKind::kCall;
  if (name.empty() || MemberNameIs(name, "Number")) {
    if (put) {
      RequireArgumentCount(args, 1, 1);
      number_ = ToLong(args[0]);
      return {};
    }
    RequireArgumentCount(args, 0, 0);
    return Variant::Long(static_cast<std::int32_t>(number_));
  }
  if (MemberNameIs(name, "Description") || MemberNameIs(name, "Source")) {
    // Both members share one branch; the reference picks the field that a put writes or a get
    // reads.
    std::string& field = MemberNameIs(name, "Description") ? description_ : source_;
    if (put) {
      RequireArgumentCount(args, 1, 1);
      field = ToText(args[0]);
      return {};
    }
    RequireArgumentCount(args, 0, 0);
    return Variant::String(field);
  }
  if (put) throw RuntimeError(err::kNoSuchMember, name);
  if (MemberNameIs(name, "Clear")) {
    RequireArgumentCount(args, 0, 0);
    Clear();
    return {};
  }
  if (MemberNameIs(name, "Raise")) {
    // Raise number [, source [, description]]: a number without a description takes the
    // standard text of that number.
    RequireArgumentCount(args, 1, 5);
    const long number = ToLong(args[0]);
    if (number == 0) throw RuntimeError(err::kInvalidProcedureCall);
    // An Empty argument counts as omitted, so Raise 5, , "text" leaves the source empty.
    const std::string source = args.size() > 1 && !args[1].IsEmpty() ? ToText(args[1]) : std::string();
    std::string description = args.size() > 2 && !args[2].IsEmpty() ? ToText(args[2]) : std::string();
    if (description.empty()) description = RuntimeError(number).Description();
    throw Error(number, description, source);
  }
  if (MemberNameIs(name, "HelpFile") || MemberNameIs(name, "HelpContext")) return Variant::String("");
  throw RuntimeError(err::kNoSuchMember, name);
}

}  // namespace nimbra::script
