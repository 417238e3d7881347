#include "rig/files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace vela::rig {
namespace {

namespace fs = std::filesystem;

/// On Windows a path made of plain chars is not read as UTF-8.
fs::path fromUtf8(const std::string& path) {
    return std::u8string(path.begin(), path.end());
}

}  // namespace

std::string fixture(std::string_view name) {
    return std::string(VELA_FIXTURE_DIR "/").append(name);
}

std::string windowsPath(std::string_view path) {
    std::string result = "Z:" + std::string{path};
    std::ranges::replace(result, '/', '\\');
    return result;
}

std::string readFile(const std::string& path) {
    const std::ifstream file(fromUtf8(path), std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " + path);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return std::move(bytes).str();
}

void writeFile(const std::string& path, std::string_view bytes) {
    std::ofstream file(fromUtf8(path), std::ios::binary);
    if (!(file << bytes << std::flush)) throw std::runtime_error("cannot write " + path);
}

TempDir::TempDir() {
    fs::create_directory(VELA_TEMP_DIR);
    std::random_device random;
    do {
        path_ = VELA_TEMP_DIR "/" + std::to_string(random());
    } while (!fs::create_directory(path_));
}

TempDir::~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::string TempDir::operator/(std::string_view name) const {
    return (path_ + '/').append(name);
}

}  // namespace vela::rig
