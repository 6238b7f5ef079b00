#pragma once
// Whole files, as bytes.
#include <filesystem>
#include <string>

namespace testsupport {

// The bytes of the file; empty when it cannot be read.
std::string readFile(const std::filesystem::path& path);
// Replaces the file with `content`.
void writeFile(const std::filesystem::path& path, const std::string& content);

}  // namespace testsupport
