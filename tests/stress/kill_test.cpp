// Kills sembrix-cli with SIGKILL at random instants of `install --all`,
// `remove --all` and `undo` (of an uninterrupted install) over a generated
// tree, and checks after every kill that each panel file is there and holds,
// byte for byte, its content from before the run or the one an
// uninterrupted run gives it; after an undo's kill, that the run is marked
// undone only with every file back, or else that the next undo finishes it.
//
//   stress_kill CLI GENTREE [AIRCRAFT=500] [KILLS=200] [SECONDS=240] [-- RUNNER...]
//
// RUNNER, when given, is the command that starts CLI (for a Windows build,
// Wine with its prefix).
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <thread>

#include "tests/stress/stress_support.h"

using namespace sembrix::stress;

namespace {

struct Operation {
  const char* name;
  const Snapshot* before;
  const Snapshot* after;
  double seconds;           // how long an uninterrupted run takes
  std::size_t changes = 0;  // files whose old and new content differ
};

std::size_t differing(const Snapshot& a, const Snapshot& b) {
  std::size_t count = 0;
  for (const auto& [folder, bytes] : a) count += b.at(folder) != bytes;
  return count;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The folder of the newest run in the host's journal.
fs::path newest_run(const fs::path& host) {
  fs::path newest;
  long number = -1;
  for (const fs::directory_entry& entry : fs::directory_iterator(host / "tivak.journal")) {
    const long n = std::strtol(entry.path().filename().c_str(), nullptr, 10);
    if (n > number) number = n, newest = entry.path();
  }
  if (number < 0) fail("no run in the journal");
  return newest;
}

double timed_run(const std::vector<std::string>& argv, const fs::path& host) {
  const auto start_time = std::chrono::steady_clock::now();
  if (run(argv, host) != 0) fail("a reference run failed: " + argv[argv.size() - 2] + " " + argv.back());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_time).count();
}

}  // namespace

int main(int argc, char** argv) {
  const DriverArgs args(argc, argv);
  if (args.own.size() < 2) fail("usage: stress_kill CLI GENTREE [AIRCRAFT] [KILLS] [SECONDS] [-- RUNNER...]");
  const std::string cli = fs::absolute(args.own[0]).string();
  const std::string gentree = fs::absolute(args.own[1]).string();
  const std::string aircraft = args.own_or(2, "500");
  const int kills_wanted = std::atoi(args.own_or(3, "200").c_str());
  const double seconds_allowed = std::atof(args.own_or(4, "240").c_str());
  auto command = [&](const char* operation) {
    return std::string(operation) == "undo" ? args.command(cli, {operation}) : args.command(cli, {operation, "--all"});
  };

  WorkFolder work;
  const fs::path host = work.path() / "host";
  const fs::path reference = work.path() / "reference";
  if (run({gentree, "--aircraft", aircraft, "--textures", "2", host.string()}, work.path()) != 0)
    fail("the generator failed");

  // Old and new content of every panel file, from uninterrupted runs on a copy.
  copy_host(host, reference);
  const Snapshot original = snapshot(host);
  double install_seconds = timed_run(command("install"), reference);
  const Snapshot installed = snapshot(reference);
  double remove_seconds = timed_run(command("remove"), reference);
  const Snapshot removed = snapshot(reference);
  if (installed == original || removed == installed) fail("the reference runs changed nothing");
  // Timed once more, the shorter time kept: a first run that paid for a cold
  // start (or a busy machine) would put most kills after the end of a run.
  restore(reference, removed, original);
  install_seconds = std::min(install_seconds, timed_run(command("install"), reference));
  remove_seconds = std::min(remove_seconds, timed_run(command("remove"), reference));
  // The undo of an install, from the files as it left them.
  restore(reference, snapshot(reference), original);
  timed_run(command("install"), reference);
  const double undo_seconds = timed_run(command("undo"), reference);
  if (snapshot(reference) != original) fail("the reference undo did not give back the files as they were");
  std::printf("%zu panel files; uninterrupted install --all %.3f s, remove --all %.3f s, undo %.3f s\n",
              original.size(), install_seconds, remove_seconds, undo_seconds);

  Operation operations[] = {{"install", &original, &installed, install_seconds, differing(original, installed)},
                            {"remove", &installed, &removed, remove_seconds, differing(installed, removed)},
                            {"undo", &installed, &original, undo_seconds, differing(installed, original)}};
  std::mt19937_64 random(20240601);
  Snapshot now = snapshot(host);
  int kills = 0, finished = 0, rounds = 0;
  std::size_t changed_at_kill = 0, mixed_kills = 0, mixed_undo_kills = 0;
  const auto start_time = std::chrono::steady_clock::now();
  while (kills < kills_wanted &&
         std::chrono::duration<double>(std::chrono::steady_clock::now() - start_time).count() < seconds_allowed) {
    Operation& operation = operations[rounds++ % 3];
    const bool undo = std::string(operation.name) == "undo";
    if (undo) {
      // An install of its own to undo, uninterrupted, journaled as every run.
      restore(host, now, original);
      if (run(command("install"), host) != 0) fail("the install before an undo failed");
      now = snapshot(host);
    }
    restore(host, now, *operation.before);

    const Child child = start(command(operation.name), host);
    const double delay = std::uniform_real_distribution<double>(0, operation.seconds * 1.05)(random);
    // A run that ends before its instant tells how long a run takes now: a
    // reference timed on a busier machine would put most kills after the end.
    const auto started = std::chrono::steady_clock::now();
    std::optional<int> status;
    for (double left = delay; !(status = exit_status_if_ended(child)) && left > 0;
         left = delay - seconds_since(started))
      std::this_thread::sleep_for(std::chrono::duration<double>(std::min(left, 0.001)));
    if (status) {
      operation.seconds = std::min(operation.seconds, seconds_since(started));
    } else {
      ::kill(child.pid, SIGKILL);
      status = wait_for(child);
    }
    if (*status == 128 + SIGKILL) ++kills;
    else if (*status == 0) ++finished;
    else fail(std::string(operation.name) + " --all ended with status " + std::to_string(*status));

    now = snapshot(host);
    if (now.size() != operation.before->size()) fail("a panel file is missing after a kill");
    std::size_t changed = 0;
    for (const auto& [folder, bytes] : now) {
      const std::string& old_bytes = operation.before->at(folder);
      const std::string& new_bytes = operation.after->at(folder);
      if (bytes == new_bytes && bytes != old_bytes) ++changed;
      else if (bytes != old_bytes)
        fail(folder + " holds neither its old nor its new content after " +
             (*status == 0 ? "a run that finished" : "a kill") + " of " + operation.name + " (round " +
             std::to_string(rounds) + ", the kill meant for " + std::to_string(delay) +
             " s after the start); against the old: " + compared(bytes, old_bytes) +
             "; against the new: " + compared(bytes, new_bytes));
    }
    if (*status != 0) {
      changed_at_kill += changed;
      if (changed != 0 && changed != operation.changes) {
        ++mixed_kills;
        if (undo) ++mixed_undo_kills;
      }
    }
    if (undo) {
      // The run is marked undone once every file is back, else the next
      // undo takes it again and finishes it.
      if (!fs::exists(newest_run(host) / "undone") && run(command("undo"), host) != 0)
        fail("the undo after an undo cut short failed");
      now = snapshot(host);
      if (now != original) fail("an undo cut short, and the one after it, did not give back every file");
    }
  }
  std::printf(
      "%d kills, %d runs that finished before the kill, %zu kills mid-batch (%zu of them of an undo), "
      "%zu files already new at a kill; every panel file old or new after each\n",
      kills, finished, mixed_kills, mixed_undo_kills, changed_at_kill);
  if (mixed_kills == 0) fail("no kill landed in the middle of a batch");
  if (mixed_undo_kills == 0) fail("no kill landed in the middle of an undo");
  return 0;
}
