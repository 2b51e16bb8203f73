// The engine's per-line work, measured with Google Benchmark: reading lines,
// forming and testing line keys, the probe of one panel file, and install
// plus remove of one panel file of the usual size. Files live on tmpfs where
// there is one, so that the figures are the engine's own and not the disk's.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "panelcfg/panelcfg.h"
#include "panelcfg/format/rules.h"
#include "panelcfg/format/text_file.h"

namespace {

namespace pc = sembrix::panelcfg;

std::string work_folder() {
  static const std::string folder = [] {
    std::string pattern = std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/sembrix-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }();
  return folder;
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// An 8 KiB panel file: 16 window entries, their sections, gauges after.
std::string panel_text(std::size_t size) {
  std::string text = "// generated\r\n\r\n[Window Titles]\r\n";
  for (int n = 0; n < 16; ++n) text += "Window" + pc::two_digits(n) + "=Window number " + std::to_string(n) + "\r\n";
  text += "\r\n";
  for (int n = 0; n < 16; ++n)
    text += "[Window" + pc::two_digits(n) +
            "]\r\nfile=panel.bmp\r\nsize_mm=640,480\r\nvisible=1\r\n"
            "gauge00=Cessna!Airspeed, 10,10,80,80\r\n\r\n";
  for (int g = 0; text.size() < size; ++g)
    text += "gauge" + pc::two_digits(g % 100) + "=Cessna!Attitude, 100,100,90,90\r\n";
  return text;
}

void BM_ReadLines(benchmark::State& state) {
  const std::string path = work_folder() + "/lines.cfg";
  const std::string text = panel_text(static_cast<std::size_t>(state.range(0)));
  write_file(path, text);
  auto& fs = sembrix::platform::native_file_system();
  for (auto _ : state) {
    pc::PendingError error;
    pc::LineReader reader(fs, error);
    reader.open(path);
    std::size_t bytes = 0;
    while (!reader.at_end()) bytes += reader.read_line().size();
    reader.close();
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReadLines)->Arg(8 << 10)->Arg(1 << 20);

// The same file passed over in runs of whole lines, as a rewrite passes on
// the lines it keeps: line by line only where a run stops.
void BM_LineRuns(benchmark::State& state) {
  const std::string path = work_folder() + "/runs.cfg";
  const std::string text = panel_text(static_cast<std::size_t>(state.range(0)));
  write_file(path, text);
  auto& fs = sembrix::platform::native_file_system();
  for (auto _ : state) {
    pc::PendingError error;
    pc::LineReader reader(fs, error);
    reader.open(path);
    std::size_t bytes = 0;
    while (!reader.at_end()) {
      const pc::LineReader::Run run = reader.take_run("\r\n", true);
      bytes += run.lines > 0 ? run.bytes.size() : reader.next_line().size();
    }
    reader.close();
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_LineRuns)->Arg(8 << 10)->Arg(1 << 20);

void BM_LineKeys(benchmark::State& state) {
  std::vector<std::string> lines;
  const std::string text = panel_text(8 << 10);
  for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(text.substr(at, end - at));
  for (auto _ : state) {
    int hits = 0;
    for (const std::string& line : lines) {
      const std::string_view key = pc::line_key(line);
      hits += pc::is_titles_header(key) + pc::is_window_entry(key) + pc::section_number(key).has_value();
    }
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * lines.size()));
}
BENCHMARK(BM_LineKeys);

void BM_Probe(benchmark::State& state) {
  const std::string path = work_folder() + "/probe.cfg";
  write_file(path, panel_text(8 << 10));
  auto& fs = sembrix::platform::native_file_system();
  for (auto _ : state) benchmark::DoNotOptimize(pc::check_panel(fs, path, "Window number 15"));
}
BENCHMARK(BM_Probe);

void BM_InstallRemove(benchmark::State& state) {
  const std::string folder = work_folder();
  const std::string path = folder + "/panel.cfg";
  const std::string window = folder + "/tivak.cfg";
  const std::string text = panel_text(static_cast<std::size_t>(state.range(0)));
  write_file(window, "// Tivak Clock\r\nsize_mm=120,120\r\n");
  pc::RewriteOptions options;
  options.temp_path = folder + "/tivak.tmp";
  auto& fs = sembrix::platform::native_file_system();
  for (auto _ : state) {
    // Each round trip leaves one more empty line; start from the same file.
    state.PauseTiming();
    write_file(path, text);
    state.ResumeTiming();
    if (!pc::install_window(fs, path, "Tivak Clock", window, options).replaced() ||
        !pc::remove_window(fs, path, "Tivak Clock", options).replaced()) {
      state.SkipWithError("rewrite failed");
      break;
    }
  }
}
BENCHMARK(BM_InstallRemove)->Arg(8 << 10)->Arg(1 << 20);

}  // namespace

BENCHMARK_MAIN();
