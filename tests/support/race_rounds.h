// Another program acting at a random instant of an operation, round after
// round, so that some rounds meet the operation's most delicate moment
// right before or right after it: the other program does one thing per
// round, both sides wait a random time first, and each runs on a processor
// of its own (left to the scheduler they may share one and never meet).
// Nothing here measures or asserts a time: the waits only spread the
// instants. POSIX only.
#pragma once

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <new>
#include <random>
#include <vector>

namespace sembrix::testing {

// While it lives, this process runs ahead of every ordinary one (SCHED_FIFO)
// where it may (root); else it changes nothing. For another program whose
// one call must not be held up midway by the machine's other work.
struct FirstInLine {
  FirstInLine() {
    const sched_param first{1};
    raised = ::sched_setscheduler(0, SCHED_FIFO, &first) == 0;
  }
  ~FirstInLine() {
    const sched_param ordinary{0};
    if (raised) ::sched_setscheduler(0, SCHED_OTHER, &ordinary);
  }
  FirstInLine(const FirstInLine&) = delete;
  FirstInLine& operator=(const FirstInLine&) = delete;
  bool raised = false;
};

struct RaceSteps {
  std::function<void()> prepare;         // here, before each round, untimed
  std::function<void()> act;             // in the other process, once per round
  std::function<void()> run;             // here, the operation met
  std::function<void(int round)> check;  // here, once both are done
};

// Runs `rounds` rounds of the steps. Each side waits up to one and a half
// times the operation's usual length (the median of a few uncontended runs)
// before it acts. Stops at the first fatal failure of a check.
inline void race_rounds(int rounds, const RaceSteps& steps) {
  using Clock = std::chrono::steady_clock;
  struct Shared {
    std::atomic<int> go{0}, done{0};
    std::atomic<long long> delay_ns{0};
  };
  const auto spin = [](long long ns) {
    const auto until = Clock::now() + std::chrono::nanoseconds(ns);
    while (Clock::now() < until) {
    }
  };

  std::vector<long long> spent;
  for (int i = 0; i < 51; ++i) {
    steps.prepare();
    const auto start = Clock::now();
    steps.run();
    spent.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
    if (::testing::Test::HasFatalFailure()) return;
  }
  std::nth_element(spent.begin(), spent.begin() + 25, spent.end());
  std::uniform_int_distribution<long long> delay(0, spent[25] + spent[25] / 2);

  void* memory = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(memory, MAP_FAILED);
  Shared& shared = *new (memory) Shared;
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
  std::vector<int> processors;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &allowed)) processors.push_back(cpu);
  const auto run_on = [&](std::size_t which) {
    if (processors.size() < 2) return;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(processors[which], &one);
    ::sched_setaffinity(0, sizeof one, &one);
  };
  const pid_t other = ::fork();
  ASSERT_GE(other, 0);
  // The other program ends with the rounds, however they end.
  struct Ends {
    pid_t pid;
    void* memory;
    cpu_set_t allowed;
    ~Ends() {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      ::munmap(memory, sizeof(Shared));
      ::sched_setaffinity(0, sizeof allowed, &allowed);
    }
  } ends{other, memory, allowed};
  run_on(other == 0 ? 0 : 1);
  if (other == 0) {
    for (int round = 1;; ++round) {
      while (shared.go.load() != round) ::sched_yield();
      spin(shared.delay_ns.load());
      steps.act();
      shared.done.store(round);
    }
  }
  std::mt19937 random(7);
  for (int round = 1; round <= rounds; ++round) {
    steps.prepare();
    shared.delay_ns.store(delay(random));
    const long long own_delay = delay(random);
    shared.go.store(round);
    spin(own_delay);
    steps.run();
    while (shared.done.load() != round) ::sched_yield();
    steps.check(round);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace sembrix::testing
