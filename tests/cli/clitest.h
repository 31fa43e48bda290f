// SPDX-License-Identifier: MIT
// Running the command line in the test's process, and the real program in a shell.
#pragma once

#include "cli/commandline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace quillow::testing {

struct CommandResult {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// `quillow args...` run by the library, its standard output caught in a temporary file.
inline CommandResult runQuillow(const std::vector<std::string>& args) {
    CommandResult result;
    std::FILE* out = std::tmpfile();
    std::ostringstream err;
    result.status = cli::runCommandLine(args, cli::Console{fileno(out), &err});
    std::fflush(out);
    std::rewind(out);
    char buffer[1 << 16];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, out)) > 0) result.out.append(buffer, n);
    std::fclose(out);
    result.err = err.str();
    return result;
}

// A folder of its own for a test, removed with everything in it.
class TemporaryFolder {
  public:
    TemporaryFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quillow-cli-XXXXXX");
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
        mPath = pattern;
    }
    ~TemporaryFolder() { std::filesystem::remove_all(mPath); }
    const std::filesystem::path& path() const { return mPath; }
    std::filesystem::path operator/(const std::string& name) const { return mPath / name; }
    // The names of the files in it, sorted.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(mPath))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

  private:
    std::filesystem::path mPath;
};

// A shell command line's exit status as the shell gives it ($?), its output caught in files.
inline CommandResult runShell(const std::string& command, const TemporaryFolder& folder) {
    // Outside the folder, whose files the tests count.
    const std::filesystem::path base = folder.path().string() + "-shell";
    const std::filesystem::path script = base.string() + ".sh";
    const std::filesystem::path out = base.string() + ".out";
    const std::filesystem::path err = base.string() + ".err";
    writeFile(script, command + "\n");
    const std::string line =
        "bash '" + script.string() + "' >'" + out.string() + "' 2>'" + err.string() + "'";
    CommandResult result;
    const int raw = std::system(line.c_str());
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = readFile(out);
    result.err = readFile(err);
    for (const auto& file : {script, out, err}) std::filesystem::remove(file);
    return result;
}

// A small scene file: objects "fir" and "oak", and scene "scene01" holding one element of
// the user's own, "mine".
inline const std::string kTwoObjectScene =
    "header {\n  version { \"1.00\" }\n}\n"
    "object { \"fir\"\n}\nobject { \"oak\"\n}\n"
    "scene { \"scene01\"\n  frames { 120 }\n"
    "  objectelement { \"mine\" \"fir\"\n    loc { (1 0 2) }\n  }\n}\n";

}  // namespace quillow::testing
