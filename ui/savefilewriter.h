// SPDX-License-Identifier: MIT
#pragma once

#include "core/filewriter.h"

namespace quillow {

// Saves through QSaveFile: the bytes go to a temporary file beside the target, which replaces
// the target only once everything is written, so a failed save leaves the old file whole.
class SaveFileWriter : public FileWriter {
  public:
    void writeFile(const std::string& path, std::string_view bytes) override;
};

}  // namespace quillow
