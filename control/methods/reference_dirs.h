// The folders in which the files that XML References name are looked for, in order. Paths are UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vela {

class ReferenceDirList {
public:
    /// Appends the folder, cut to 259 bytes, unless it is empty or already there, letter for letter.
    void add(std::string_view folder);

    /// Takes the folders of a comma-separated list, each cut to 1023 bytes. Empty ones come last.
    void replace(std::string_view list);

    const std::vector<std::string>& folders() const { return folders_; }

private:
    std::vector<std::string> folders_;
};

}  // namespace vela
