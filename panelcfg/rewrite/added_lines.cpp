#include "panelcfg/rewrite/added_lines.h"

#include <algorithm>
#include <unordered_set>

#include "panelcfg/format/rules.h"
#include "panelcfg/format/text_encodings.h"

namespace sembrix::panelcfg {
namespace {

constexpr std::string_view kRecordStart = "//+[";

bool is_gauge_name(std::string_view name) { return gauge_number(name) || is_gauge_placeholder(name); }

// Two lines the hosts read as the same: a gauge by its value, any other
// line by its name and value; trimmed, a to z in any case.
std::string same_line(const Setting& setting) {
  if (is_gauge_name(setting.name)) return "\x01" + upper(setting.value);
  return upper(setting.name) + "=" + upper(setting.value);
}

// The line by its very name and value.
std::string exactly(const Setting& setting) { return upper(setting.name) + "=" + upper(setting.value); }

}  // namespace

std::string record_line(std::string_view section, std::string_view line) {
  return std::string(kRecordStart) + std::string(section) + "] " + std::string(line);
}

std::optional<AddedLine> read_record(std::string_view key) {
  if (key.substr(0, kRecordStart.size()) != kRecordStart) return std::nullopt;
  const std::size_t close = key.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  const std::string_view section = trim(key.substr(kRecordStart.size(), close - kRecordStart.size()));
  const std::string_view line = trim(key.substr(close + 1));
  if (section.empty() || !setting_of(line)) return std::nullopt;
  return AddedLine{std::string(section), std::string(line)};
}

// --- Install --------------------------------------------------------------

BlockOutput::BlockOutput(RewriteOutput& out, const std::vector<WindowBlock>& blocks, bool as_text)
    : RewriteOutputWrapper(out), blocks_(blocks), as_text_(as_text) {}

void BlockOutput::read_ahead(RewriteFiles& files) {
  places_.assign(blocks_.size(), {});
  refusal_.clear();
  // For the section the lines stand in, where it is a block's: its gauge
  // numbers and its lines.
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t in = kNone;
  int highest = -1;
  std::unordered_set<std::string> held;
  auto close = [&] {
    if (in == kNone) return;
    Place& place = places_[in];
    const WindowBlock& block = blocks_[in];
    for (const std::string& line : block.lines) {
      std::string text = as_text_ ? text_of(line) : line;
      const std::optional<Setting> setting = setting_of(line_key(text));
      if (!setting || !held.insert(same_line(*setting)).second) continue;
      if (is_gauge_name(setting->name)) {
        if (highest >= kHighestGaugeNumber) {
          if (refusal_.empty()) {
            refusal_ = "[" + block.section + "]: gauge number would pass " + std::to_string(kHighestGaugeNumber);
          }
          break;
        }
        text = with_gauge_number(text, ++highest);
      }
      place.lines.push_back(std::move(text));
    }
    in = kNone;
  };
  LineReader reader(files.fs, files.error);
  open_first_reading(files, reader);
  // Out of a block's section only a line holding "[" may count.
  for (NumberedLines lines(reader); lines.next(in == kNone);) {
    const std::string_view key = lines.key();
    if (is_section_start(key)) {
      close();
      const std::optional<std::string_view> name = section_name(key);
      for (std::size_t i = 0; name && i < blocks_.size(); ++i) {
        if (places_[i].found || upper(blocks_[i].section) != upper(*name)) continue;
        places_[i].found = true;
        places_[i].after = lines.index();
        in = i;
        highest = -1;
        held.clear();
        break;
      }
      continue;
    }
    // A comment there, such as a rule of dashes before the next section,
    // is read as part of that section's start.
    if (in == kNone || key.empty() || key.substr(0, 2) == "//" || key.front() == ';') continue;
    places_[in].after = lines.index();
    if (const std::optional<Setting> setting = setting_of(key)) {
      if (const std::optional<int> number = gauge_number(setting->name)) highest = std::max(highest, *number);
      held.insert(same_line(*setting));
    }
  }
  close();
  reader.close();
}

// The line `index_` has gone to the output: a block's lines follow it
// where that is their place.
void BlockOutput::passed() {
  for (std::size_t i = 0; i < places_.size(); ++i) {
    if (!places_[i].found || places_[i].after != index_) continue;
    for (const std::string& line : places_[i].lines) {
      out().add(line);
      added_.push_back({blocks_[i].section, line});
    }
  }
  ++index_;
}

void BlockOutput::keep(std::string_view line) {
  out().keep(line);
  passed();
}

void BlockOutput::drop(std::string_view line) {
  out().drop(line);
  passed();
}

void BlockOutput::change(std::string_view line, std::string_view written) {
  out().change(line, written);
  passed();
}

std::vector<std::string> BlockOutput::notices() const {
  std::vector<std::string> notices;
  for (std::size_t i = 0; i < blocks_.size(); ++i) {
    if (!places_[i].found) notices.push_back("no [" + blocks_[i].section + "]: its lines were not added");
  }
  return notices;
}

void BlockOutput::restart() {
  out().restart();
  index_ = 0;
  added_.clear();
}

// --- Remove ---------------------------------------------------------------

std::optional<std::size_t> AddedLinesRemoval::target_of(std::string_view section) const {
  const std::string name = upper(section);
  for (std::size_t i = 0; i < targets_.size(); ++i) {
    if (targets_[i].name_upper == name) return i;
  }
  return std::nullopt;
}

std::optional<int> AddedLinesRemoval::window_of(std::string_view section) const {
  const auto found = window_sections_.find(upper(section));
  return found == window_sections_.end() ? std::nullopt : found->second;
}

int AddedLinesRemoval::lowered(const Target& target, int gauge) const {
  const auto below = std::lower_bound(target.dropped_gauges.begin(), target.dropped_gauges.end(), gauge);
  return gauge - static_cast<int>(below - target.dropped_gauges.begin());
}

void AddedLinesRemoval::read_ahead(RewriteFiles& files) {
  read_ = true;
  records_.clear();
  targets_.clear();
  dropped_lines_.clear();
  missing_.clear();

  // The records, in the sections that go with the window, and the window
  // number of the first section of each name (none for most). A record
  // holds a "[", so lines without one are passed over unread.
  window_sections_.clear();
  {
    LineReader reader(files.fs, files.error);
    open_first_reading(files, reader);
    SectionWalk walk;
    for (NumberedLines lines(reader); lines.next(true);) {
      if (walk.see(lines.key())) {
        const std::optional<std::string_view> name = section_name(lines.key());
        if (name) window_sections_.emplace(upper(*name), walk.window_section());
        continue;
      }
      if (walk.window_section() != removed_) continue;
      if (std::optional<AddedLine> record = read_record(lines.key())) records_.push_back(std::move(*record));
    }
    reader.close();
  }
  // A line added to a section that goes with the window goes with it.
  records_.erase(std::remove_if(records_.begin(), records_.end(),
                                [&](const AddedLine& record) { return window_of(record.section) == removed_; }),
                 records_.end());
  for (const AddedLine& record : records_) {
    if (!target_of(record.section)) targets_.push_back({upper(record.section), {}});
  }
  if (records_.empty()) return;

  // The lines of the first section of each name the records give.
  struct Candidate {
    std::size_t index;
    std::string exact, same;
    std::optional<int> gauge;
    bool taken = false;
  };
  std::vector<std::vector<Candidate>> candidates(targets_.size());
  {
    LineReader reader(files.fs, files.error);
    open_first_reading(files, reader);
    std::vector<bool> met(targets_.size(), false);
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t in = kNone;  // the target whose section the lines stand in
    for (NumberedLines lines(reader); lines.next(in == kNone);) {
      const std::string_view key = lines.key();
      if (is_section_start(key)) {
        in = kNone;
        if (const std::optional<std::string_view> name = section_name(key)) {
          const std::optional<std::size_t> target = target_of(*name);
          if (target && !met[*target]) {
            met[*target] = true;
            in = *target;
          }
        }
        continue;
      }
      if (in == kNone) continue;
      if (const std::optional<Setting> setting = setting_of(key)) {
        candidates[in].push_back({lines.index(), exactly(*setting), same_line(*setting), gauge_number(setting->name)});
      }
    }
    reader.close();
  }

  for (const AddedLine& record : records_) {
    const std::size_t target = *target_of(record.section);
    const Setting setting = *setting_of(record.line);
    std::vector<Candidate>& lines = candidates[target];
    auto untaken = [&](auto same) {
      return std::find_if(lines.begin(), lines.end(), [&](const Candidate& c) { return !c.taken && same(c); });
    };
    auto pick = untaken([&](const Candidate& c) { return c.exact == exactly(setting); });
    // A gauge renumbered since: the one gauge line of its value.
    if (pick == lines.end() && is_gauge_name(setting.name)) {
      auto same_gauge = [&](const Candidate& c) { return c.gauge && c.same == same_line(setting); };
      pick = untaken(same_gauge);
      if (pick != lines.end() && std::find_if(pick + 1, lines.end(), [&](const Candidate& c) {
                                   return !c.taken && same_gauge(c);
                                 }) != lines.end()) {
        pick = lines.end();
      }
    }
    if (pick == lines.end()) {
      missing_.push_back("[" + record.section + "]: " + record.line + " is no longer there; nothing taken out for it");
      continue;
    }
    pick->taken = true;
    dropped_lines_.insert(pick->index);
    if (pick->gauge) targets_[target].dropped_gauges.push_back(*pick->gauge);
  }
  // The numbers freed: those taken out that no line left holds (a number
  // two lines held, one left, stays in use).
  for (std::size_t t = 0; t < targets_.size(); ++t) {
    std::vector<int>& freed = targets_[t].dropped_gauges;
    std::sort(freed.begin(), freed.end());
    freed.erase(std::unique(freed.begin(), freed.end()), freed.end());
    for (const Candidate& line : candidates[t]) {
      if (line.taken || !line.gauge) continue;
      const auto held = std::lower_bound(freed.begin(), freed.end(), *line.gauge);
      if (held != freed.end() && *held == *line.gauge) freed.erase(held);
    }
  }
}

void AddedLinesRemoval::start_pass() {
  met_.assign(targets_.size(), false);
  in_target_.reset();
  in_window_section_ = false;
}

void AddedLinesRemoval::enter(std::string_view key, const SectionWalk& walk) {
  in_target_.reset();
  in_window_section_ = walk.window_section() && *walk.window_section() != removed_;
  const std::optional<std::string_view> name = section_name(key);
  if (!name) return;
  const std::optional<std::size_t> target = target_of(*name);
  if (target && !met_[*target]) {
    met_[*target] = true;
    in_target_ = target;
  }
}

std::optional<std::string> AddedLinesRemoval::record_after(std::string_view written, const AddedLine& record) const {
  // Only the digits change, where they stand: the section's up to the
  // record's "]", the gauge's after it.
  const std::size_t close = written.find(']');
  std::string section(written.substr(0, close)), line(written.substr(close));
  // The section it names goes, or is renumbered, as the removal does the
  // first section of that name.
  if (const std::optional<int> window = window_of(record.section)) {
    if (*window == removed_) return std::nullopt;
    if (*window > removed_) section = with_number(section, *window - 1);
  }
  if (const std::optional<std::size_t> target = target_of(record.section)) {
    const std::optional<int> gauge = gauge_number(setting_of(record.line)->name);
    if (gauge && lowered(targets_[*target], *gauge) != *gauge) {
      line = with_gauge_number(line, lowered(targets_[*target], *gauge));
    }
  }
  return section + line;
}

bool AddedLinesRemoval::drops(std::size_t index, std::string_view line, std::string_view key,
                              std::string& written) const {
  if (dropped_lines_.count(index) != 0) return true;
  written.assign(line);
  if (in_target_) {
    const std::optional<Setting> setting = setting_of(key);
    const std::optional<int> gauge = setting ? gauge_number(setting->name) : std::nullopt;
    if (gauge && lowered(targets_[*in_target_], *gauge) != *gauge) {
      written = with_gauge_number(line, lowered(targets_[*in_target_], *gauge));
      return false;
    }
  }
  if (in_window_section_) {
    if (const std::optional<AddedLine> record = read_record(key)) {
      const std::optional<std::string> after = record_after(line, *record);
      if (!after) return true;
      written = *after;
    }
  }
  return false;
}

std::vector<std::string> AddedLinesRemoval::notices() const { return missing_; }

}  // namespace sembrix::panelcfg
