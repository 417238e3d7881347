#pragma once

#include <string>
#include <string_view>

// Paths are the host's, in UTF-8. Under Wine they also serve as Windows paths while the current drive is Z:.
// A failure throws, which fails the test.

namespace vela::rig {

/// The path of a file that scripts/make-fixtures generates, such as "pki/rsa.pem". Tests only read these.
std::string fixture(std::string_view name);

/// A full path of the host as Windows would write it, with the drive and backslashes.
std::string windowsPath(std::string_view path);

/// The bytes of a file.
std::string readFile(const std::string& path);

/// Creates or replaces a file.
void writeFile(const std::string& path, std::string_view bytes);

/// A fresh folder under the build folder, removed with its contents at the end of the scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }

    /// The path of `name` in the folder.
    std::string operator/(std::string_view name) const;

private:
    std::string path_;
};

}  // namespace vela::rig
