// The preview of installing and of removing over arbitrary bytes. Its diff,
// applied to the input by an applier of its own here (with the rules patch
// follows: lines end at LF, hunks carry their counts, three lines of
// context), gives exactly the bytes that the real rewrite then writes; a
// preview refuses exactly where the rewrite does, for the same reason.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>

#include "fuzz/fuzz_support.h"
#include "panelcfg/panelcfg.h"

namespace {

using namespace sembrix::fuzz;
namespace pc = sembrix::panelcfg;

// The lines as patch reads them: each runs to and includes its LF; the last
// one may have none.
Lines lf_lines(std::string_view bytes) {
  Lines lines;
  while (!bytes.empty()) {
    const std::size_t lf = bytes.find('\n');
    const std::size_t length = lf == std::string_view::npos ? bytes.size() : lf + 1;
    lines.emplace_back(bytes.substr(0, length));
    bytes.remove_prefix(length);
  }
  return lines;
}

// Applies a unified diff of one file to `old`. False when the diff is
// malformed or does not fit the old bytes.
bool apply(const std::string& diff, const std::string& old, std::string& result) {
  const Lines patch = lf_lines(diff);
  const Lines before = lf_lines(old);
  std::size_t at = 0;       // the next line of `before`
  std::size_t written = 0;  // lines of the result so far
  result.clear();
  std::size_t i = 0;
  // The header: an optional "# " line, then "--- " and "+++ ".
  while (i < patch.size() && patch[i].rfind("@@ ", 0) != 0) {
    const std::string& line = patch[i];
    if (line.rfind("# ", 0) != 0 && line.rfind("--- ", 0) != 0 && line.rfind("+++ ", 0) != 0) return false;
    ++i;
  }
  bool any_hunk = false;
  while (i < patch.size()) {
    unsigned long old_start, old_count, new_start, new_count;
    char tail[4] = {};
    if (std::sscanf(patch[i].c_str(), "@@ -%lu,%lu +%lu,%lu @%2s", &old_start, &old_count, &new_start, &new_count,
                    tail) != 5)
      return false;
    ++i;
    any_hunk = true;
    const std::size_t first_old = old_count == 0 ? old_start : old_start - 1;
    const std::size_t first_new = new_count == 0 ? new_start : new_start - 1;
    if (first_old < at || first_old > before.size()) return false;
    while (at < first_old) {
      result += before[at++];
      ++written;
    }
    if (written != first_new) return false;
    std::size_t old_seen = 0, new_seen = 0;
    while (old_seen < old_count || new_seen < new_count) {
      if (i >= patch.size() || patch[i].empty()) return false;
      const char mark = patch[i][0];
      std::string text = patch[i].substr(1);
      ++i;
      if (i < patch.size() && patch[i] == "\\ No newline at end of file\n") {
        if (text.empty() || text.back() != '\n') return false;
        text.pop_back();
        ++i;
      } else if (text.empty() || text.back() != '\n') {
        return false;
      }
      if (mark == ' ' || mark == '-') {
        if (at >= before.size() || before[at] != text) return false;
        ++at;
        ++old_seen;
      }
      if (mark == ' ' || mark == '+') {
        result += text;
        ++written;
        ++new_seen;
      }
      if (mark != ' ' && mark != '-' && mark != '+') return false;
    }
    if (old_seen != old_count || new_seen != new_count) return false;
  }
  if (!any_hunk && !diff.empty()) return false;
  while (at < before.size()) result += before[at++];
  return true;
}

void check_preview(const Input& input, bool installing) {
  const WorkFolder& work = work_folder();
  const std::string panel = work.at("panel.cfg");
  const std::string window = work.at("tivak.cfg");
  write_file(panel, input.panel);
  auto& fs = sembrix::platform::native_file_system();

  std::ostringstream diff;
  const pc::RewriteOutcome previewed = installing ? pc::preview_install(fs, panel, input.title, window, diff)
                                                  : pc::preview_remove(fs, panel, input.title, diff);
  check(read_file(panel) == input.panel, "a preview changed the panel file");

  pc::RewriteOptions options;
  options.temp_path = work.at("tivak.tmp");
  const pc::RewriteOutcome real = installing ? pc::install_window(fs, panel, input.title, window, options)
                                             : pc::remove_window(fs, panel, input.title, options);
  check(previewed.status == real.status, "the preview and the rewrite end differently");
  check(previewed.reason == real.reason, "the preview and the rewrite give different reasons");
  if (!real.replaced()) {
    check(diff.str().empty(), "a refused preview printed a diff");
    return;
  }
  std::string patched;
  check(apply(diff.str(), input.panel, patched), "the preview's diff does not apply to the file");
  check(patched == read_file(panel), "the patched file differs from the rewritten one");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Input input = split_input(data, size);
  // A UTF-16 file's diff is on its text, not its bytes.
  if (input.panel.rfind("\xFF\xFE", 0) == 0) return 0;
  write_file(work_folder().at("tivak.cfg"), input.window_file);
  check_preview(input, true);
  check_preview(input, false);
  return 0;
}
