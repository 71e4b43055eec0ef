// File names made from user text (plan, watch-list and series names): one
// sanitiser for every place where such a name becomes a file in a folder.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace orv {

// AName with every character a file name may not hold replaced by '#':
// path separators, the reserved characters : * ? " < > |, control
// characters and leading dots (so "." and ".." cannot appear). UTF-8
// sequences stay as they are; an empty name becomes "#".
std::string SafeFileName(std::string_view AName);

// AFolder joined with the sanitised AName: the result always names an entry
// directly inside AFolder.
std::filesystem::path PathInFolder(const std::filesystem::path& AFolder, std::string_view AName);

}  // namespace orv
