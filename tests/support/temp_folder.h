// A fresh folder under the temporary directory for one test, removed with
// everything in it, and whole-file helpers.
#pragma once

#include <filesystem>
#include <string>

class TempFolder {
 public:
  TempFolder();  // throws when no folder can be made
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return m_path; }
  // The path of an entry of the folder.
  std::string operator/(const std::string& name) const { return (m_path / name).string(); }
  // Writes a file (making its folders) and answers its path.
  std::filesystem::path Write(const std::string& relative, const std::string& text) const;
  std::string Read(const std::string& relative) const;  // empty when missing

 private:
  std::filesystem::path m_path;
};

std::string ReadWholeFile(const std::string& path);  // empty when missing
void WriteWholeFile(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);
// A file as a file of its own at `to` (a hard link, or a copy on another
// file system), not a symbolic link: a module or program finds its folder
// through links, and keeps its settings there.
void PlaceFileAs(const std::filesystem::path& from, const std::filesystem::path& to);
