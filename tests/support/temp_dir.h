// A fresh folder per test, removed with everything in it afterwards.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tarnwick::test
{

class TempDir
{
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The path of name in the folder, as UTF-8 text.
    std::string file(const std::string& name) const;
    // Names of everything in the folder, sorted.
    std::vector<std::string> entries() const;

  private:
    std::filesystem::path path_;
};

// Names of everything in a folder, sorted; none when it is not there.
std::vector<std::string> NamesIn(const std::string& folder);
// The files in a backup folder, in it or in its images' own folders, each as
// its path from folder ("name" or "own/name"), sorted; none when it is not there.
std::vector<std::string> BackupFilesIn(const std::string& folder);

std::vector<std::uint8_t> ReadAll(const std::string& path);
void WriteAll(const std::string& path, const std::vector<std::uint8_t>& bytes);
void WriteText(const std::string& path, const std::string& text);
std::string ReadText(const std::string& path);

} // namespace tarnwick::test
