// SPDX-License-Identifier: MIT
#include <cstdio>

int main() {
    std::puts("Quillow: the main window is not built yet.");
    return 0;
}
