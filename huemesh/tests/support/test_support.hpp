#pragma once
// Helpers shared by the core's tests.

#include <gtest/gtest.h>

#include <string>

#include "huemesh/fatal.hpp"

// Expects `statement` to raise FatalError with exactly `message`.
#define EXPECT_FATAL(statement, message)                                         \
  do {                                                                           \
    try {                                                                        \
      statement;                                                                 \
      ADD_FAILURE() << "expected FatalError \"" << (message) << "\"";            \
    } catch (const ::huemesh::FatalError& caught_fatal) {                        \
      EXPECT_EQ(std::string(caught_fatal.what()), std::string(message));         \
    }                                                                            \
  } while (false)
