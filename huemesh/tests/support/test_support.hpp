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
    } catch (const ::huemesh::FatalError& e) {                                   \
      EXPECT_EQ(std::string(e.what()), std::string(message));                    \
    }                                                                            \
  } while (false)
