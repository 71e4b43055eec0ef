// File helpers for backup and export code. They never raise: each answers
// true or false and puts an error text into its first argument.
#pragma once

#include <cstddef>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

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

// A whole file in memory, for a reader of many files: the buffer is kept
// and only grows, and it is not cleared before each read (every byte would
// be written twice).
class TFileBuffer {
 public:
  // Reads APath whole; false when it cannot be opened or read, or holds
  // more than AMaxBytes (Text() is empty then).
  bool Read(const std::string& APath, std::size_t AMaxBytes);
  // The file read last; valid until the next Read.
  std::string_view Text() const { return FText; }

 private:
  std::unique_ptr<char[]> FBuffer;
  std::size_t FCapacity = 0;
  std::string FCopy;  // a file ReadFileText had to read
  std::string_view FText;
};

}  // namespace orv
