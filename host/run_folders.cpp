#include "run_folders.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace host {
namespace {

// The owner's process ID at the start of a folder's name; 0 when the name has none.
pid_t OwnerOf(const std::string& name) {
  const auto dash = name.find('-');
  if (dash == std::string::npos || dash == 0) return 0;
  pid_t pid = 0;
  for (std::size_t i = 0; i < dash; ++i) {
    if (name[i] < '0' || name[i] > '9' || pid > 100000000) return 0;
    pid = pid * 10 + (name[i] - '0');
  }
  return pid;
}

bool Running(pid_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

bool IsServerFolder(const std::string& name) {
  return name.find("-postgres-") != std::string::npos || name.find("-mariadb-") != std::string::npos;
}

}  // namespace

std::string RunFoldersParent() {
  // Servers started by tests/servers/servers.sh land here too: it computes the same name.
  const std::string parent = (std::filesystem::temp_directory_path() /
                              ("zorvan-runs-" + std::to_string(getuid()))).string();
  // Others may pass through (a test server runs as a user of its own) but not list or change it;
  // each folder in it is 700.
  if (mkdir(parent.c_str(), 0711) != 0 && errno != EEXIST)
    throw std::runtime_error("cannot make " + parent);
  struct stat info {};
  if (lstat(parent.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid() ||
      (info.st_mode & 066) != 0)
    throw std::runtime_error(parent + " is not a private folder of this user");
  return parent;
}

std::string NewRunFolder(const std::string& kind) {
  RemoveAbandonedRunFolders();
  // Another run may remove the parent, empty, between its making and ours: then again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::string pattern = RunFoldersParent() + "/" + std::to_string(getpid()) + "-" + kind + "-XXXXXX";
    if (mkdtemp(&pattern[0]) != nullptr) return pattern;
  }
  throw std::runtime_error("cannot make a temporary folder");
}

void RemoveRunFolder(const std::string& folder) {
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  // The parent goes too when this was its last folder (rmdir refuses one that is not empty); a
  // folder that is not a run folder leaves its parent alone.
  const std::filesystem::path parent = std::filesystem::path(folder).parent_path();
  if (parent.filename().string() == "zorvan-runs-" + std::to_string(getuid())) rmdir(parent.c_str());
}

void RemoveAbandonedRunFolders() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(RunFoldersParent(), error)) {
    const std::string name = entry.path().filename().string();
    const pid_t owner = OwnerOf(name);
    if (owner <= 0 || Running(owner) || IsServerFolder(name)) continue;
    std::error_code ignored;  // another run may be removing it at the same time
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

}  // namespace host
