// The private folders of test and tool runs (ODBC configuration with generated passwords, database
// files, server data) all live under one parent per user in the temporary directory, each named
// after the process that owns it. Making a new one first removes those whose owner is gone, so a
// run that crashed leaves nothing behind for longer than the next run.
#pragma once

#include <string>

namespace host {

// The parent: <temporary directory>/zorvan-runs-<uid>, made with mode 711 when missing. Throws
// std::runtime_error when it is not a folder of this user's alone (a link, another owner, others
// may list or change it).
std::string RunFoldersParent();

// A new folder <parent>/<pid>-<kind>-XXXXXX of this process, mode 700. Throws std::runtime_error
// when it cannot be made.
std::string NewRunFolder(const std::string& kind);

// Removes a folder (of NewRunFolder: then the parent with it when nothing else is left in it).
void RemoveRunFolder(const std::string& folder);

// Removes every folder of the parent whose owning process no longer runs. A folder of a server
// (the kinds postgres and mariadb) is left to tests/servers/servers.sh, which stops its server
// before it removes the folder.
void RemoveAbandonedRunFolders();

}  // namespace host
