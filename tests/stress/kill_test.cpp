// Kills sembrix-cli with SIGKILL at random instants of `install --all` and
// `remove --all` over a generated tree, and checks after every kill that
// each panel file is there and holds, byte for byte, its content from
// before the run or the one an uninterrupted run gives it.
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
  double seconds;  // how long an uninterrupted run takes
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

double timed_run(const std::vector<std::string>& argv, const fs::path& host) {
  const auto start_time = std::chrono::steady_clock::now();
  if (run(argv, host) != 0) fail(argv[argv.size() - 2] + " --all failed on the reference copy");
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
  auto command = [&](const char* operation) { return args.command(cli, {operation, "--all"}); };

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
  std::printf("%zu panel files; uninterrupted install --all %.3f s, remove --all %.3f s\n", original.size(),
              install_seconds, remove_seconds);

  Operation operations[] = {
      {"install", &original, &installed, install_seconds, differing(original, installed)},
      {"remove", &installed, &removed, remove_seconds, differing(installed, removed)}};
  std::mt19937_64 random(20240601);
  Snapshot now = snapshot(host);
  int kills = 0, finished = 0, rounds = 0;
  std::size_t changed_at_kill = 0, mixed_kills = 0;
  const auto start_time = std::chrono::steady_clock::now();
  while (kills < kills_wanted &&
         std::chrono::duration<double>(std::chrono::steady_clock::now() - start_time).count() < seconds_allowed) {
    Operation& operation = operations[rounds++ % 2];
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
      else if (bytes != old_bytes) fail(folder + " holds neither its old nor its new content after a kill of " +
                                        operation.name);
    }
    if (*status != 0) {
      changed_at_kill += changed;
      if (changed != 0 && changed != operation.changes) ++mixed_kills;
    }
  }
  std::printf("%d kills, %d runs that finished before the kill, %zu kills mid-batch, %zu files already new at a kill; "
              "every panel file old or new after each\n",
              kills, finished, mixed_kills, changed_at_kill);
  if (mixed_kills == 0) fail("no kill landed in the middle of a batch");
  return 0;
}
