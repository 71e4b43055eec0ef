/*
 * Wraps std::filesystem with error_code overloads, so failures become a false answer plus a
 * message rather than exceptions; files are moved by copy then delete. ReadFileText and
 * TFileBuffer::Read load whole files under a byte limit. TFileBuffer keeps one growing buffer
 * across calls and falls back to ReadFileText, which copes with files whose size changes while
 * they are read.
 */
#include "core/FileIO.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "core/Paths.h"

namespace fs = std::filesystem;

namespace orv {

namespace {
bool Exists(const std::string& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}
}  // namespace

bool TFileIO::CopyFile(std::string& AErrorMessage, const std::string& ASource,
                       const std::string& ATarget) {
  AErrorMessage.clear();
  if (!Exists(ASource)) {
    AErrorMessage = ASource + " does not exist.";
    return false;
  }
  std::error_code ec;
  std::string dir = ExtractFileDir(ATarget);
  // A failure to create the folder is dropped here; copy_file then fails and reports it.
  if (!dir.empty()) fs::create_directories(dir, ec);
  ec.clear();
  fs::copy_file(ASource, ATarget, fs::copy_options::overwrite_existing, ec);
  if (ec) {
    AErrorMessage = ec.message();
    return false;
  }
  return true;
}

bool TFileIO::DeleteFile(std::string& AErrorMessage, const std::string& ASource) {
  AErrorMessage.clear();
  if (!Exists(ASource)) {
    AErrorMessage = ASource + " does not exist.";
    // A missing file counts as deleted: the answer is true, yet the message is set.
    return true;
  }
  std::error_code ec;
  if (fs::is_directory(ASource, ec)) {
    AErrorMessage = ASource + " is a folder.";
    return false;
  }
  fs::remove(ASource, ec);
  if (ec) {
    AErrorMessage = ec.message();
    return false;
  }
  return true;
}

bool TFileIO::MoveFile(std::string& AErrorMessage, const std::string& ASource,
                       const std::string& ATarget, bool Overwrite) {
  AErrorMessage.clear();
  if (!Exists(ASource)) {
    AErrorMessage = ASource + " does not exist.";
    return false;
  }
  if (Exists(ATarget)) {
    // One file under two names: deleting the "target" would delete the only copy.
    std::error_code ec;
    // An error from the comparison also stops the move, so a target that cannot be compared is
    // never deleted.
    if (fs::equivalent(ASource, ATarget, ec) || ec) {
      AErrorMessage = ec ? ec.message() : ATarget + " is the same file as " + ASource + ".";
      return false;
    }
    if (!Overwrite) {
      AErrorMessage = ATarget + " already exists.";
      return false;
    }
    if (!DeleteFile(AErrorMessage, ATarget)) return false;
  }
  // Copy then delete rather than rename; when deleting the source fails, the copy stays and the
  // answer is false.
  if (!CopyFile(AErrorMessage, ASource, ATarget)) return false;
  return DeleteFile(AErrorMessage, ASource);
}

bool TFileIO::MoveDir(std::string& AErrorMessage, const std::string& ASource,
                      const std::string& ATarget) {
  AErrorMessage.clear();
  if (Exists(ATarget)) {
    AErrorMessage = ATarget + " already exists.";
    return false;
  }
  std::error_code ec;
  // Unlike MoveFile, this is a plain rename with no copy fallback.
  fs::rename(ASource, ATarget, ec);
  if (ec) {
    AErrorMessage = ec.message();
    return false;
  }
  return true;
}

void TFileIO::DeleteFiles(const std::string& ADir) {
  std::string dir = IncludeTrailingPathDelimiter(ADir);
  std::vector<std::string> names;
  std::error_code ec;
  // Names are collected first and deleted afterwards, so the iteration runs over an unchanged
  // folder. Names starting with '.' are skipped, failures are ignored, and subfolders remain
  // because DeleteFile refuses folders.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (!name.empty() && name[0] != '.') names.push_back(dir + name);
  }
  std::string ignored;
  for (const auto& n : names) DeleteFile(ignored, n);
}

std::string FollowLinks(const std::string& APath) {
  fs::path p(APath);
  std::error_code ec;
  // A bound on the hops: a loop of links ends at one of them.
  for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(p, ec)); ++hops) {
    const fs::path target = fs::read_symlink(p, ec);
    if (ec) break;
    // A relative target is resolved against the link's own folder; the final path need not exist.
    p = target.is_absolute() ? target : p.parent_path() / target;
  }
  return p.string();
}

void ClearDirectory(const std::string& ADir) {
  std::error_code ec;
  if (!fs::is_directory(ADir, ec)) return;
  for (fs::directory_iterator it(ADir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    std::error_code e2;
    // Only plain files whose names do not start with '.' are removed; subfolders stay, and errors
    // are ignored.
    if (!name.empty() && name[0] != '.' && it->is_regular_file(e2)) fs::remove(it->path(), e2);
  }
}

bool ReadFileText(const std::string& APath, std::string& ABuffer, std::size_t AMaxBytes) {
  ABuffer.clear();
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(APath.c_str(), "rb"), &std::fclose);
  if (!file) return false;
  // Straight into the buffer at the size the file has now; what it gains
  // meanwhile is read on below.
  struct stat st;
  if (::fstat(::fileno(file.get()), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    // A file over the limit fails at once, without reading.
    if (static_cast<std::uintmax_t>(st.st_size) > AMaxBytes) return false;
    ABuffer.resize(static_cast<std::size_t>(st.st_size));
    const size_t n = std::fread(ABuffer.data(), 1, ABuffer.size(), file.get());
    ABuffer.resize(n);
    // A short read means the file shrank or a read failed; a full read goes on into the loop below
    // in case the file grew.
    if (n < static_cast<std::size_t>(st.st_size)) return !std::ferror(file.get());
  }
  char chunk[65536];
  for (;;) {
    // Files that are empty or not plain skip the first read and are read here only, chunk by
    // chunk, until a short read.
    const size_t n = std::fread(chunk, 1, sizeof chunk, file.get());
    ABuffer.append(chunk, n);
    if (ABuffer.size() > AMaxBytes) return false;
    if (n < sizeof chunk) return !std::ferror(file.get());
  }
}

bool TFileBuffer::Read(const std::string& APath, std::size_t AMaxBytes) {
  FText = std::string_view();
  {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(APath.c_str(), "rb"), &std::fclose);
    struct stat st;
    if (file && ::fstat(::fileno(file.get()), &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<std::uintmax_t>(st.st_size) <= AMaxBytes) {
      const auto size = static_cast<std::size_t>(st.st_size);
      if (FCapacity < size) {
        // Grows at least twofold, so reads of growing files reallocate rarely: capacity 100 and a
        // 150-byte file give 200.
        FCapacity = std::max(size, 2 * FCapacity);
        FBuffer.reset(new char[FCapacity]);
      }
      const std::size_t n = std::fread(FBuffer.get(), 1, size, file.get());
      char more;
      // A one-byte probe past the end confirms that the file did not grow since fstat.
      if (n == size && std::fread(&more, 1, 1, file.get()) == 0 && !std::ferror(file.get())) {
        // FText points into FBuffer, so it stays valid only until the next Read.
        FText = std::string_view(FBuffer.get(), size);
        return true;
      }
    }
  }
  // Anything else (a file that grows while read, one that is no plain file)
  // the general way.
  if (!ReadFileText(APath, FCopy, AMaxBytes)) return false;
  FText = FCopy;
  return true;
}

}  // namespace orv
