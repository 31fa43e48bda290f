// SPDX-License-Identifier: MIT
#pragma once

#include "core/failure.h"

#include <cstddef>
#include <string>

namespace quillow::scene {

// Text that is not what the .an8 format allows, with where the reading stopped. The message
// names the text, the line and column, what was expected there and what was found.
class SyntaxError : public ConversionError {
  public:
    SyntaxError(const std::string& message, std::size_t line, std::size_t column,
                std::size_t offset)
        : ConversionError(message), mLine(line), mColumn(column), mOffset(offset) {}

    std::size_t line() const { return mLine; }      // from 1
    std::size_t column() const { return mColumn; }  // from 1, in characters
    std::size_t offset() const { return mOffset; }  // in bytes

  private:
    std::size_t mLine;
    std::size_t mColumn;
    std::size_t mOffset;
};

}  // namespace quillow::scene
