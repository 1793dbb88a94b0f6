#pragma once
// What the value model's tests ask of an operation that may raise: the number of the Error it
// raised, or 0 when it raised none.
#include <functional>

#include "platform/error.h"

namespace nimbra::test {

inline long ErrorNumberOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Error& e) {
    return e.Number();
  }
  return 0;
}

}  // namespace nimbra::test
