#pragma once
// The nimbra::Error an action raises, for checks of its number, description and source.
#include <gtest/gtest.h>

#include "platform/error.h"

namespace nimbra::test_support {

// Runs `action` and returns the Error it throws; fails the test when it throws nothing.
template <typename Action>
Error ErrorOf(Action action) {
  try {
    action();
  } catch (const Error& e) {
    return e;
  }
  ADD_FAILURE() << "no error was raised";
  return Error(0, "");
}

}  // namespace nimbra::test_support
