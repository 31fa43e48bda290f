// SPDX-License-Identifier: MIT
#pragma once

#include "core/filewriter.h"

namespace quillow {

// The bytes go to a temporary file beside the target, which replaces the target only once
// everything is written, so a failed save leaves the old file whole. Only a regular file is
// replaced (a link, by the file it leads to); a pipe, a device node or a folder is refused.
class SaveFileWriter : public FileWriter {
  public:
    void writeFile(const std::string& path, std::string_view bytes) override;
};

}  // namespace quillow
