// Two sembrix-cli runs at once in the same current folder, install --all
// against remove --all, 50 rounds on one tree. Their rewrites share
// "tivak.tmp" and take turns on it, so every panel file ends with a content
// that some order of whole rewrites gives it, never a mix; a run that
// cannot get the temporary file in time fails cleanly (exit 1 with its
// message). Then undo against remove --all, started together after an
// install: the files end as one order of the two whole runs gives them all.
// Last, a run that finds "tivak.tmp" held for longer than its wait gives up
// with exit 1 and leaves the panel file as it was.
//
//   stress_race CLI GENTREE [AIRCRAFT=200] [ROUNDS=50] [-- RUNNER...]
//
// RUNNER, when given, is the command that starts CLI (for a Windows build,
// Wine with its prefix). The last case is then left out: it holds the
// temporary file with this platform's lock, which is not the one the other
// system's program takes.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>

#include "platform/fs/file_system.h"
#include "tests/stress/stress_support.h"

using namespace sembrix::stress;

namespace {

Snapshot after_run(const fs::path& host, const Snapshot& start_with, const std::vector<std::string>& command) {
  const Snapshot current = snapshot(host);
  restore(host, current, start_with);
  if (run(command, host) != 0) fail("reference " + command[command.size() - 2] + " --all failed");
  return snapshot(host);
}

// Every line of a failed run's standard error names the program and a folder
// (written with either separator).
// `out_file`, where given, is what the run printed on standard output, shown
// when it failed without a word.
void check_clean_failure(const std::string& err_file, const char* command, const std::string& out_file = {}) {
  std::istringstream lines(read_bytes(err_file));
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count)
    if (line.rfind("sembrix-cli: aircraft/", 0) != 0 && line.rfind("sembrix-cli: aircraft\\", 0) != 0)
      fail(std::string(command) + " wrote an unclear failure: " + line);
  if (count == 0)
    fail(std::string(command) + " failed without a message" +
         (out_file.empty() ? std::string() : "; its standard output:\n" + read_bytes(out_file)));
}

}  // namespace

int main(int argc, char** argv) {
  const DriverArgs args(argc, argv);
  if (args.own.size() < 2) fail("usage: stress_race CLI GENTREE [AIRCRAFT] [ROUNDS] [-- RUNNER...]");
  const std::string cli = fs::absolute(args.own[0]).string();
  const std::string gentree = fs::absolute(args.own[1]).string();
  const std::string aircraft = args.own_or(2, "200");
  const int rounds = std::atoi(args.own_or(3, "50").c_str());
  auto command = [&](std::vector<std::string> operation) { return args.command(cli, std::move(operation)); };

  WorkFolder work;
  const fs::path host = work.path() / "host";
  if (run({gentree, "--aircraft", aircraft, "--textures", "2", host.string()}, work.path()) != 0)
    fail("the generator failed");

  // What each file may end as: its content after any order of whole
  // rewrites, each run rewriting it at most once.
  const Snapshot original = snapshot(host);
  const Snapshot installed = after_run(host, original, command({"install", "--all"}));
  const Snapshot removed = after_run(host, original, command({"remove", "--all"}));
  const Snapshot installed_removed = after_run(host, installed, command({"remove", "--all"}));
  const Snapshot removed_installed = after_run(host, removed, command({"install", "--all"}));

  int failed_runs = 0;
  std::set<std::string> endings_seen;
  Snapshot now = snapshot(host);
  for (int round = 0; round < rounds; ++round) {
    restore(host, now, original);
    const std::string install_err = (work.path() / "install.err").string();
    const std::string remove_err = (work.path() / "remove.err").string();
    const std::string install_out = (work.path() / "install.out").string();
    const std::string remove_out = (work.path() / "remove.out").string();
    const Child installing = start(command({"install", "--all"}), host, install_out, install_err);
    const Child removing = start(command({"remove", "--all"}), host, remove_out, remove_err);
    const int install_status = wait_for(installing);
    const int remove_status = wait_for(removing);
    for (const auto& [status, err, out, name] : {std::tuple{install_status, install_err, install_out, "install"},
                                                 std::tuple{remove_status, remove_err, remove_out, "remove"}}) {
      if (status == 1) {
        check_clean_failure(err, name, out);
        ++failed_runs;
      } else if (status != 0) {
        fail(std::string(name) + " ended with status " + std::to_string(status));
      }
    }

    now = snapshot(host);
    if (now.size() != original.size()) fail("a panel file is missing after a round");
    for (const auto& [folder, bytes] : now) {
      const char* ending = bytes == original.at(folder)            ? "unchanged"
                           : bytes == installed.at(folder)         ? "installed"
                           : bytes == removed.at(folder)           ? "removed"
                           : bytes == installed_removed.at(folder) ? "installed, then removed"
                           : bytes == removed_installed.at(folder) ? "removed, then installed"
                                                                   : nullptr;
      if (ending == nullptr) {
        std::string what = folder + " ends with a content no order of whole rewrites gives (round " +
                           std::to_string(round + 1) + "; install exit " + std::to_string(install_status) +
                           ", remove exit " + std::to_string(remove_status) + "); against each content it may have:";
        for (const auto& [name, snapshot] :
             {std::pair{"unchanged", &original}, std::pair{"installed", &installed}, std::pair{"removed", &removed},
              std::pair{"installed, then removed", &installed_removed},
              std::pair{"removed, then installed", &removed_installed}})
          what += std::string("\n  ") + name + ": " + compared(bytes, snapshot->at(folder));
        for (const auto& [file, name] : {std::pair{install_err, "install"}, std::pair{remove_err, "remove"}})
          what += std::string("\n") + name + "'s standard error:\n" + read_bytes(file);
        fail(what);
      }
      endings_seen.insert(ending);
    }
  }
  std::printf(
      "%d rounds of install --all against remove --all on %zu panel files: every file whole; "
      "%d runs failed cleanly; endings seen:",
      rounds, original.size(), failed_runs);
  for (const std::string& ending : endings_seen) std::printf(" [%s]", ending.c_str());
  std::printf("\n");

  // undo and remove --all at once, after an install: the hold puts one after
  // the other, so the install is undone, then the files removed, or they are
  // removed, then that removal undone; never some files one way and some the
  // other. A run that could not get the hold in time leaves the other's
  // result alone.
  const int undo_rounds = std::max(2, rounds / 5);
  std::set<std::string> orders_seen;
  for (int round = 0; round < undo_rounds; ++round) {
    restore(host, now, original);
    if (run(command({"install", "--all"}), host) != 0) fail("the install before undo against remove failed");
    const std::string undo_err = (work.path() / "undo.err").string();
    const std::string remove_err = (work.path() / "remove.err").string();
    // Each started first in turn; the undo after the removal a little later
    // each time, so that it comes while the removal rewrites.
    Child undoing, removing;
    if (round % 2 == 0) undoing = start(command({"undo"}), host, "/dev/null", undo_err);
    removing = start(command({"remove", "--all"}), host, "/dev/null", remove_err);
    if (round % 2 != 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10 * (round / 2)));
      undoing = start(command({"undo"}), host, "/dev/null", undo_err);
    }
    const int undo_status = wait_for(undoing);
    const int remove_status = wait_for(removing);
    if (undo_status > 1 || remove_status > 1)
      fail("undo against remove: exit " + std::to_string(undo_status) + " and " + std::to_string(remove_status));
    if (remove_status == 1) check_clean_failure(remove_err, "remove");
    if (undo_status == 1 && read_bytes(undo_err).find("another run holds this host (tivak.tmp)") == std::string::npos)
      fail("undo failed with: " + read_bytes(undo_err));
    now = snapshot(host);
    const char* order = now == removed && undo_status == 0 && remove_status == 0     ? "undone, then removed"
                        : now == installed && undo_status == 0 && remove_status == 0 ? "removed, then undone"
                        : now == installed_removed && undo_status == 1               ? "removed alone"
                        : now == original && remove_status == 1                      ? "undone alone"
                                                                                     : nullptr;
    if (order == nullptr) fail("undo against remove: the files end as no order of the two whole runs gives them");
    orders_seen.insert(order);
  }
  std::printf("%d rounds of undo against remove --all: every tree as one order of the two gives it; orders seen:",
              undo_rounds);
  for (const std::string& order : orders_seen) std::printf(" [%s]", order.c_str());
  std::printf("\n");

  // A rewrite that cannot get the temporary file within its wait gives up.
  if (!args.runner.empty()) {
    std::printf("the case of tivak.tmp held from outside is left out: it needs this system's lock\n");
  } else {
    restore(host, now, original);
    std::unique_ptr<sembrix::platform::FileLock> held;
    auto& fs = sembrix::platform::native_file_system();
    if (fs.lock((host / "tivak.tmp").string(), std::chrono::milliseconds(0), held) != 0)
      fail("cannot take tivak.tmp for the timeout case");
    const std::string folder = original.begin()->first;
    const std::string err = (work.path() / "held.err").string();
    const auto start_time = std::chrono::steady_clock::now();
    const int status = run(command({"install", folder}), host, "/dev/null", err);
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_time).count();
    held.reset();
    if (status != 1) fail("a run that cannot get tivak.tmp ended with status " + std::to_string(status));
    check_clean_failure(err, "install");
    if (read_bytes(err).find("tivak.tmp") == std::string::npos) fail("the message does not name tivak.tmp");
    if (snapshot(host) != original) fail("a run that gave up on tivak.tmp changed a panel file");
    std::printf("with tivak.tmp held, install gave up after %.1f s: %s", waited, read_bytes(err).c_str());
  }
  return 0;
}
