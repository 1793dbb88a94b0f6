#pragma once
// An object of a class declared in script code: its fields, and its methods and properties,
// which the interpreter runs with the object as "Me".
#include <memory>
#include <string>
#include <unordered_map>

#include "script/interpreter.h"

namespace nimbra::script {

class Interpreter::Instance : public Object, public std::enable_shared_from_this<Interpreter::Instance> {
 public:
  Instance(Interpreter& interpreter, const ClassDecl& decl)
      : interpreter_(interpreter), alive_(interpreter.alive_), decl_(decl) {}
  ~Instance() override;
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  std::string ClassName() const override { return decl_.name; }
  Variant Invoke(std::string_view name, InvokeKind kind, std::vector<Variant>& args) override;

  const ClassDecl& Decl() const { return decl_; }
  // True when `key` (lower case) names a field or a property that takes a value.
  bool Settable(const std::string& key) const;
  // By lower-case name.
  std::unordered_map<std::string, SlotPtr> fields;

 private:
  Interpreter& interpreter_;
  std::shared_ptr<bool> alive_;
  const ClassDecl& decl_;
};

}  // namespace nimbra::script
