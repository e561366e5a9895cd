/*
 * Creates a uniquely named folder under the system temp directory with mkdtemp and deletes it with
 * all its contents on destruction. Write and Read resolve relative paths against that folder, and
 * the free functions read or write whole files in binary mode.
 */
#include "tests/support/temp_folder.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kytest.XXXXXX").string();
  // mkdtemp replaces the X's in place in the string's buffer, so `pattern` then holds the created
  // path.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  m_path = pattern;
}

TempFolder::~TempFolder() {
  // Errors are collected rather than thrown, so cleanup never throws from the destructor.
  std::error_code ignored;
  // A test may have made something read-only.
  std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(m_path, ignored);
}

std::filesystem::path TempFolder::Write(const std::string& relative,
                                        const std::string& text) const {
  const std::filesystem::path file = m_path / relative;
  std::filesystem::create_directories(file.parent_path());
  WriteWholeFile(file.string(), text);
  return file;
}

std::string TempFolder::Read(const std::string& relative) const {
  return ReadWholeFile((m_path / relative).string());
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as an empty string.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
  // Truncates an existing file; a failed open writes nothing and reports nothing.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

void PlaceFileAs(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code linked;
  // Tries a hard link first; when that fails, for example across filesystems, copy_file is called
  // without an error_code, so its own failure throws, including when `to` already exists.
  std::filesystem::create_hard_link(from, to, linked);
  if (linked) std::filesystem::copy_file(from, to);
}
