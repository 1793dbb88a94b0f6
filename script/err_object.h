#pragma once
// The Err object of script code: the last run-time error caught under On Error Resume Next
// (Number, Description, Source; Number is the default member), Clear, and Raise.
#include <string>

#include "platform/error.h"
#include "values/object.h"

namespace nimbra::script {

class ErrObject : public Object {
 public:
  std::string ClassName() const override { return "ErrObject"; }
  Variant Invoke(std::string_view name, InvokeKind kind, std::vector<Variant>& args) override;

  void Set(const Error& error);
  void Clear();
  long Number() const { return number_; }

 private:
  long number_ = 0;
  std::string description_;
  std::string source_;
};

}  // namespace nimbra::script
