/*
 * Defines the error that every fatal check in the library throws, and the helpers that build its
 * message text before throwing. FatalError keeps the message and the pointer to a source name, so
 * that name must outlive the error.
 */
#include "huemesh/fatal.hpp"

#include <utility>

namespace huemesh {

FatalError::FatalError(std::string message, const char* file)
    : message_(std::move(message)), file_(file) {}

const char* FatalError::what() const noexcept { return message_.c_str(); }

const char* FatalError::file() const noexcept { return file_; }

void fatal(std::string message, const char* file) { throw FatalError(std::move(message), file); }

// Both sides arrive already formatted as text, so the message shows them exactly as the caller
// rendered them.
void fatal_not_equal(const std::string& left, const std::string& right, const char* file) {
  fatal("assertion `left == right` failed\n  left: " + left + "\n right: " + right, file);
}

// Gives the message for an index past a length, the length first; fatal_bit_index below states the
// same case as "index >= len".
void fatal_index(std::size_t index, std::size_t len, const char* file) {
  fatal("index out of bounds: the len is " + std::to_string(len) + " but the index is " +
            std::to_string(index),
        file);
}

void fatal_bit_index(std::size_t index, std::size_t len, const char* file) {
  fatal("index out of bounds: " + std::to_string(index) + " >= " + std::to_string(len), file);
}

void fatal_absent(const char* file) { fatal("attempt to read an absent value", file); }

void fatal_divide_by_zero(const char* file) { fatal("attempt to divide by zero", file); }

}  // namespace huemesh
