// Test-wide helpers: a private home for every test program and temporary folders.
#pragma once

#include <filesystem>
#include <string>

namespace orvtest {

// Points ORVANDEL_HOME at a fresh temporary folder so no test touches the
// real user folders; called once by the test mains.
void InitTestEnvironment();

// A temporary folder removed with everything in it when the object dies.
class TTempDir {
 public:
  TTempDir();
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  const std::filesystem::path& Path() const { return FPath; }
  std::string File(const std::string& name) const { return (FPath / name).string(); }

 private:
  std::filesystem::path FPath;
};

// Path of a file under tests/fixtures.
std::string FixturePath(const std::string& relative);

// Whole content of a file, binary.
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

}  // namespace orvtest
