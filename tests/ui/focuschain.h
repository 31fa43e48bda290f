// SPDX-License-Identifier: MIT
// Reading a window's keyboard focus chain in tests.
#pragma once

#include <QWidget>

#include <set>
#include <string>
#include <vector>

namespace quillow::testing {

// The names of the focus chain from `first` round to `first`, keeping only the named
// controls (`rows` has a `name` member), in the order the chain visits them.
template <class Rows>
std::vector<std::string> focusChainOf(QWidget& first, const Rows& rows) {
    std::set<std::string> named;
    for (const auto& row : rows) named.insert(row.name);
    std::vector<std::string> chain;
    QWidget* w = &first;
    do {
        const std::string name = w->objectName().toStdString();
        if (named.count(name) != 0) chain.push_back(name);
        w = w->nextInFocusChain();
    } while (w != &first);
    return chain;
}

}  // namespace quillow::testing
