// SPDX-License-Identifier: MIT
// The texts a user can put into any text box or prompt, with how each one reads as a number.
#pragma once

#include <QLineEdit>
#include <QString>
#include <QTest>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace quillow::testing {

struct HostileText {
    enum class Entry { Typed, Set };  // key presses, or setText where no key gives the text
    enum class Strict { Number, NotANumber, TooLarge };

    std::string name;
    std::string text;  // UTF-8
    Entry entry;
    std::optional<double> lenient;  // the number the text begins with; none: too large
    Strict strict;                  // the whole text as a number
    double strictValue = 0;
};

// Row names in test output instead of the bytes of a million digits.
inline void PrintTo(const HostileText& row, std::ostream* out) { *out << row.name; }

inline std::string millionDigits() {
    std::string digits;
    digits.reserve(1000000);
    while (digits.size() < 1000000) digits += "1234567890";
    return digits;
}

inline const std::vector<HostileText>& hostileTexts() {
    using E = HostileText::Entry;
    using S = HostileText::Strict;
    static const std::vector<HostileText> rows = {
        {"Empty", "", E::Typed, 0, S::NotANumber},
        {"Blank", " ", E::Typed, 0, S::NotANumber},
        {"Letters", "abc", E::Typed, 0, S::NotANumber},
        {"DigitThenLetters", "5abc", E::Typed, 5, S::NotANumber},
        {"Exponent400", "1e400", E::Typed, std::nullopt, S::TooLarge},
        {"MinusExponent400", "-1e400", E::Typed, std::nullopt, S::TooLarge},
        {"ExponentMinus400", "1e-400", E::Typed, 0, S::Number, 0},
        {"Nan", "nan", E::Typed, 0, S::NotANumber},
        {"Inf", "inf", E::Typed, 0, S::NotANumber},
        {"DecimalComma", "1,5", E::Typed, 1, S::NotANumber},
        {"Hexadecimal", "0x1F", E::Typed, 0, S::NotANumber},
        {"FullWidthDigits", "\xEF\xBC\x91\xEF\xBC\x92", E::Typed, 0, S::NotANumber},  // １２
        {"Int32MaxPlus1", "2147483648", E::Typed, 2147483648.0, S::Number, 2147483648.0},
        {"Int32MinMinus1", "-2147483649", E::Typed, -2147483649.0, S::Number, -2147483649.0},
        {"Int16MaxPlus1", "32768", E::Typed, 32768, S::Number, 32768},
        {"Int16MinMinus1", "-32769", E::Typed, -32769, S::Number, -32769},
        {"ByteMaxPlusHalf", "255.5", E::Typed, 255.5, S::Number, 255.5},
        {"MinusHalf", "-0.5", E::Typed, -0.5, S::Number, -0.5},
        {"NineAndAHalf", "9.5", E::Typed, 9.5, S::Number, 9.5},
        {"Zero", "0", E::Typed, 0, S::Number, 0},
        {"MinusZero", "-0", E::Typed, -0.0, S::Number, -0.0},
        {"MillionDigits", millionDigits(), E::Set, std::nullopt, S::TooLarge},
        {"LineBreak", "5\n5", E::Set, 5, S::NotANumber},
        {"Nul",
         std::string("5\0"
                     "5",
                     3),
         E::Set, 5, S::NotANumber},
    };
    return rows;
}

inline QString toQString(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Replaces the box's text as a user would: select all, then type (or delete for the empty
// text). Characters beyond Latin-1 come as key events carrying their text, as from an input
// method; texts that no key gives are set.
inline void enterText(QLineEdit& box, const HostileText& row) {
    const QString text = toQString(row.text);
    if (row.entry == HostileText::Entry::Set) {
        box.setText(text);
        return;
    }
    box.setFocus();
    box.selectAll();
    if (text.isEmpty()) {
        QTest::keyClick(&box, Qt::Key_Delete);
        return;
    }
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClicks(&box, QString(c));
        else
            QTest::sendKeyEvent(QTest::Click, &box, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

}  // namespace quillow::testing
