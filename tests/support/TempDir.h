#pragma once
// A fresh folder for one test under the system's temporary folder, removed with everything in
// it when the test is done. Its name holds the prefix and the running test's name, and is made
// unique by mkdtemp, so tests running side by side never share one.
#include <filesystem>
#include <string>

namespace brawler::test {

class TempDir {
  public:
    explicit TempDir(const std::string& prefix = "brawler");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string string() const { return path_.string(); }
    std::filesystem::path operator/(const std::filesystem::path& rel) const { return path_ / rel; }
    operator const std::filesystem::path&() const { return path_; }  // NOLINT: reads as a path

  private:
    std::filesystem::path path_;
};

// The whole of a file, byte for byte; empty when it cannot be read.
std::string fileText(const std::filesystem::path& file);

}  // namespace brawler::test
