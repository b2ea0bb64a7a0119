#pragma once

#include <ctime>
#include <string>
#include <vector>

// A fresh folder under /tmp, removed with everything in it on destruction.
class TempTree {
  public:
    TempTree();
    ~TempTree();
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    // The folder, ending in "/".
    const std::string& path() const { return m_path; }

  private:
    std::string m_path;
};

// Writes a file (creating missing parent folders); returns false on failure.
bool writeFile(const std::string& path, const std::string& content);
// A file of `size` bytes that takes no disk space.
bool writeSparseFile(const std::string& path, long long size);
std::string readFile(const std::string& path);
bool exists(const std::string& path);
// Sets the modification time to `when`.
bool setModified(const std::string& path, std::time_t when);
// Names of the entries of a folder, sorted, without "." and "..".
std::vector<std::string> listFolder(const std::string& path);
