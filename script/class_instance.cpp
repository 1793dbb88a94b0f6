/*
 * Resolves member access on an object of a class declared in script code. Invoke lower-cases the
 * name and serves the default member for an empty name. A declared field is read or written
 * straight in its slot; any other name goes to the member's method, Let or Set procedure, which
 * the interpreter runs with this object as self. Private fields and procedures answer only while
 * the interpreter's current frame belongs to this same object.
 */
#include "script/class_instance.h"

#include "platform/text.h"
#include "script/coercion.h"
#include "script/unicode_text.h"

namespace nimbra::script {
namespace {

// Value semantics of assignment: an array is copied.
Variant Copied(Variant value) {
  if (value.IsArray()) return Variant::Array(value.ArrayValue()->Clone());
  return value;
}

}  // namespace

Interpreter::Instance::~Instance() {
  // The flag is shared with the interpreter and is read before calling back into it; while it is
  // false, no terminate procedure runs.
  if (*alive_ && decl_.terminate) interpreter_.Terminate(*this);
}

bool Interpreter::Instance::Settable(const std::string& key) const {
  if (fields.count(key)) return true;
  const auto it = decl_.members.find(key);
  return it != decl_.members.end() && (it->second.let || it->second.set);
}

Variant Interpreter::Instance::Invoke(std::string_view name, InvokeKind kind, std::vector<Variant>& args) {
  const std::string key = AsciiLowerCase(name);
  // Private members answer only the object's own code (Me.x inside a method).
  const bool inside = interpreter_.frame_->self == this;
  if (key.empty()) {
    if (!decl_.defaultMember) throw RuntimeError(err::kNoSuchMember);
    if (kind != InvokeKind::kCall) {
      const auto& member = decl_.members.at(decl_.defaultMember->key);
      // When a property has no Set procedure, a Set assignment falls back to Let; a Let assignment
      // never uses Set.
      const Procedure* setter = kind == InvokeKind::kPutRef && member.set ? member.set : member.let;
      if (!setter) throw RuntimeError(err::kNoSuchMember);
      return interpreter_.CallMethod(this, *setter, args);
    }
    return interpreter_.CallMethod(this, *decl_.defaultMember, args);
  }
  for (const ClassField& field : decl_.fields) {
    // From outside, a private field of the same name is skipped, so the lookup goes on to the
    // members; a name found in neither raises no-such-member.
    if (field.item.key != key || (!field.isPublic && !inside)) continue;
    const SlotPtr& slot = fields.at(key);
    if (kind == InvokeKind::kCall) {
      if (args.empty()) return slot->value;
      return interpreter_.Index(slot->value, args, field.item.name);
    }
    if (args.size() == 1) {
      // With one argument, Let stores the object's scalar value and copies arrays, while Set
      // stores the value exactly as passed.
      slot->value = kind == InvokeKind::kPut ? Copied(Scalar(args[0])) : args[0];
      return {};
    }
    if (!slot->value.IsArray()) throw RuntimeError(err::kTypeMismatch, "'" + field.item.name + "'");
    std::vector<long> indexes;
    // Every argument but the last is an index, rounded to a Long; for Obj.a(1, 2) = v, args is [1,
    // 2, v] and indexes is [1, 2].
    for (std::size_t i = 0; i + 1 < args.size(); ++i) indexes.push_back(ToLong(args[i]));
    slot->value.ArrayValue()->At(indexes) = Copied(Scalar(args.back()));
    return {};
  }
  const auto it = decl_.members.find(key);
  if (it == decl_.members.end()) throw RuntimeError(err::kNoSuchMember, name);
  const ClassMember& member = it->second;
  const Procedure* procedure = kind == InvokeKind::kCall      ? member.method
                               : kind == InvokeKind::kPutRef ? (member.set ? member.set : member.let)
                                                             : member.let;
  if (!procedure || (!procedure->isPublic && !inside)) throw RuntimeError(err::kNoSuchMember, name);
  return interpreter_.CallMethod(this, *procedure, args);
}

}  // namespace nimbra::script
