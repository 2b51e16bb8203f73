// A piece of a test run in a second process, for the tests that need
// another process to take or hold what this one holds. POSIX only.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace sembrix::testing {

// Runs `body` in a child process (fork) and gives its exit status; 255 when
// the child did not exit by itself.
inline int in_child(const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(body());
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

}  // namespace sembrix::testing
