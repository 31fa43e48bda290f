// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quillow {

// Every failure that stops a user's action. The message is meant for the user as it stands.
class Failure : public std::runtime_error {
  public:
    enum class Kind { Conversion, Overflow, DivisionByZero, Index, TooLarge, ListFull, Io };

    Failure(Kind kind, const std::string& message) : std::runtime_error(message), mKind(kind) {}
    Kind kind() const { return mKind; }

    // Throws the same kind of failure, its message prefixed with the field it came from.
    [[noreturn]] void rethrowInField(std::string_view field) const;

  private:
    Kind mKind;
};

template <Failure::Kind K>
class FailureOf : public Failure {
  public:
    explicit FailureOf(const std::string& message) : Failure(K, message) {}
};

using ConversionError = FailureOf<Failure::Kind::Conversion>;
using OverflowError = FailureOf<Failure::Kind::Overflow>;
using DivisionByZeroError = FailureOf<Failure::Kind::DivisionByZero>;
using IndexError = FailureOf<Failure::Kind::Index>;
using TooLargeError = FailureOf<Failure::Kind::TooLarge>;
using ListFullError = FailureOf<Failure::Kind::ListFull>;
using IoError = FailureOf<Failure::Kind::Io>;

// Throws `kind` with `message`, keeping the concrete type callers catch.
[[noreturn]] void throwFailure(Failure::Kind kind, const std::string& message);

// A user's text in double quotes, shortened and with control characters made visible, fit
// for a message box.
std::string quoteForMessage(std::string_view text, std::size_t shownCharacters = 40);
// Paths are shown longer: their end, the file's name, is what the user looks for.
inline constexpr std::size_t kShownPathCharacters = 260;

// `"Field X Size": `, the prefix every message about one field starts with.
std::string fieldPrefix(std::string_view field);
// `"Field X Size" "abc"`: the field's label and the user's text.
std::string fieldWithText(std::string_view field, std::string_view text);

// Runs `action`; a failure inside it is thrown again naming `field`.
template <class Action>
decltype(auto) inField(std::string_view field, Action&& action) {
    try {
        return action();
    } catch (const Failure& failure) {
        failure.rethrowInField(field);
    }
}

// A byte count as the user reads it ("1.5 GB").
std::string describeBytes(double bytes);

}  // namespace quillow
