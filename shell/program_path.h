// Where the running program lies: the full path of its executable, split
// into the folder (with its trailing separator) and the file name.
#pragma once

#include <string>

// The executable's full path; empty when it cannot be found.
std::u16string ProgramFilePath();
// Makes ProgramFilePath answer path (tests); empty returns to the real one.
void SetProgramFilePathForTests(const std::u16string& path);

// The text up to and including the last '/', and the text after it.
std::u16string FolderOfPath(const std::u16string& path);
std::u16string FileNameOf(const std::u16string& path);
