// File helpers for backup and export code. They never raise: each answers
// true or false and puts an error text into its first argument.
#pragma once

#include <cstddef>
#include <limits>
#include <string>

namespace orv {

class TFileIO {
 public:
  static bool CopyFile(std::string& AErrorMessage, const std::string& ASource,
                       const std::string& ATarget);
  // A missing file counts as deleted (true, with the "does not exist." text).
  static bool DeleteFile(std::string& AErrorMessage, const std::string& ASource);
  // Refuses (false) when ATarget is ASource itself under another spelling or link.
  static bool MoveFile(std::string& AErrorMessage, const std::string& ASource,
                       const std::string& ATarget, bool Overwrite);
  static bool MoveDir(std::string& AErrorMessage, const std::string& ASource,
                      const std::string& ATarget);
  // Deletes every entry of ADir not beginning with "." as a file.
  static void DeleteFiles(const std::string& ADir);
};

// The path a link leads to, followed link by link (also to a target that does
// not exist yet); APath itself when it is no link.
std::string FollowLinks(const std::string& APath);

// Deletes the ordinary, non-hidden files directly in ADir; errors are ignored.
void ClearDirectory(const std::string& ADir);

// Reads a whole file into ABuffer, reusing its storage; false when it cannot
// be opened or read, or grows beyond AMaxBytes.
bool ReadFileText(const std::string& APath, std::string& ABuffer,
                  std::size_t AMaxBytes = std::numeric_limits<std::size_t>::max());

}  // namespace orv
