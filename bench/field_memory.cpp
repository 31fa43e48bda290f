// SPDX-License-Identifier: MIT
// One "Generate Field" run answered No, without a window, for measuring the program's peak
// memory from outside (scripts/bench-memory.sh runs it under /usr/bin/time -v). The argument
// is the number of records; 0 starts and ends without a run, for the idle size. Prints the
// size of the text it made.
#include "core/fieldgenerator.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>

namespace {

using namespace quillow;

// The main window at its defaults with "Use Z Plane" checked.
class DefaultWindow : public Controls, public Dialogs, public FileWriter {
  public:
    explicit DefaultWindow(long records) { mTexts["Text2"] = std::to_string(records - 1); }

    std::string text(std::string_view control) const override {
        return mTexts.at(std::string(control));
    }
    CheckState checkState(std::string_view control) const override {
        return control == "Check4" ? CheckState::Checked : CheckState::Unchecked;
    }
    bool isSelected(std::string_view) const override { return false; }
    std::string promptText(std::string_view, std::optional<std::string_view>,
                           std::optional<std::string_view>) override {
        throw std::logic_error("no prompt expected");
    }
    bool askYesNo(std::string_view) override { return false; }
    void showFailure(std::string_view) override {}
    void writeFile(const std::string&, std::string_view) override {}

  private:
    std::map<std::string, std::string> mTexts = {
        {"Text3", "0.5"}, {"Text4", "2"}, {"Text5", "500"}, {"Text6", "500"}, {"txtZ", "100"}};
};

}  // namespace

int main(int argc, char** argv) {
    const long records = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1'000'000;
    std::size_t bytes = 0;
    if (records > 0) {
        DefaultWindow window(records);
        ObjectNameList names;
        RandomSource random;
        FieldGenerator generator(window, window, names, random, window);
        const FieldOutput output = generator.run();
        bytes = output.scene.text.size();
    }
    std::printf("records %ld\ntext_bytes %zu\n", records, bytes);
    return 0;
}
