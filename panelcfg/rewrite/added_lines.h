// The lines that a window definition file's blocks add to sections a panel
// file already has (window_file.h): where install writes them, the record
// of them that the installed window's own section keeps, and what a removal
// takes out by that record, months later and after other edits.
//
// Install writes each block's lines at the end of the first section of its
// name (taken for the one the hosts read, as SectionWalk takes the first
// window titles section), before the blank lines and comments that
// end it (a rule of dashes before the next section, say); a line
// "gauge**=" (or "gaugeNN=") takes the number one above the highest of that
// section, one after the other in the block's order, never past 99. A line
// the section already holds, as the hosts read it (a gauge: its value; any
// other line: its name and value; both trimmed, a to z in any case), is not
// written again. A section the panel file lacks is passed over with a
// notice. Each line written is recorded in the new window's section, after
// its body, as "//+[SECTION] LINE": a comment to the hosts.
//
// A removal takes out, for each record of the window sections it drops, the
// line of that section that the record names: the one with the very name
// and value, else the one gauge line of that value (its number changed
// since); none where neither stands (a notice says so). A user's lines stay,
// wherever they stand. The gauge numbers above a line taken out close up,
// as window numbers do, and the records of the windows that stay follow
// every number they name: a window section of the file renumbered, a gauge
// line renumbered, and a section that went with the removed window (its
// record goes too). A line "//+[SECTION] name=value" in a window section is
// read as such a record.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "panelcfg/rewrite/rewrite.h"
#include "panelcfg/rewrite/rewrite_frame.h"
#include "panelcfg/host/window_file.h"

namespace sembrix::panelcfg {

// A line that install added to a section, as its record names it.
struct AddedLine {
  std::string section;  // the section's name, as the block named it
  std::string line;     // the line as written
};

// "//+[SECTION] LINE".
std::string record_line(std::string_view section, std::string_view line);
// The record a line's key (line_key) holds; none for any other line.
std::optional<AddedLine> read_record(std::string_view key);

// Install's writing of the blocks: an output between the producer and the
// rewrite's output. A reading ahead of the rewrite finds where each block's
// lines go (after the last line of its section but blank lines and
// comments), which of them the section holds already and their numbers;
// the output then passes every line on, and writes a block's lines right
// after that line. The producer gives it every line alone (it takes no
// runs), as read.
class BlockOutput : public RewriteOutputWrapper {
 public:
  // `as_text`: the panel file is UTF-16, and takes the lines as text.
  BlockOutput(RewriteOutput& out, const std::vector<WindowBlock>& blocks, bool as_text);

  // Reads the panel file ahead of the rewrite.
  void read_ahead(RewriteFiles& files);

  void keep(std::string_view line) override;
  void drop(std::string_view line) override;
  void change(std::string_view line, std::string_view written) override;
  void restart() override;
  // It is given every line alone: it takes no runs.
  std::string_view run_line_end() const override { return {}; }

  // Where a section's gauge numbers would pass 99: "[Window00]: gauge
  // number would pass 99"; empty where none would.
  const std::string& refusal() const { return refusal_; }
  // What was written, in order, for the records.
  const std::vector<AddedLine>& added() const { return added_; }
  // "no [VCockpit01]: its lines were not added", for each section not found.
  std::vector<std::string> notices() const;

 private:
  // A block's place in the panel file.
  struct Place {
    bool found = false;
    std::size_t after = 0;           // the line its lines follow, from 0
    std::vector<std::string> lines;  // as they are written, numbered, without those the section holds
  };
  void passed();

  const std::vector<WindowBlock>& blocks_;
  bool as_text_;
  std::vector<Place> places_;
  std::string refusal_;
  std::size_t index_ = 0;  // of the next line given
  std::vector<AddedLine> added_;
};

// A removal's handling of the lines the removed window added: read ahead of
// the rewrite, then asked about each line of the rewrite's pass.
class AddedLinesRemoval {
 public:
  // `removed`: the number of the window removed.
  explicit AddedLinesRemoval(int removed) : removed_(removed) {}

  // Reads the panel file ahead of the rewrite: the records of the window
  // sections numbered `removed` and the window sections there are, then the
  // sections the records name.
  void read_ahead(RewriteFiles& files);
  bool read() const { return read_; }
  // There is something to do: a record was found.
  bool any() const { return !records_.empty(); }

  // Before each pass of the rewrite.
  void start_pass();
  // The rewrite's pass tells it of every section start (the walk has seen
  // it) and asks of every line in a section that stays, but for the window
  // titles sections, what becomes of it: dropped (true), or kept as
  // `written` (equal to the line where it stays as it is).
  void enter(std::string_view key, const SectionWalk& walk);
  bool drops(std::size_t index, std::string_view line, std::string_view key, std::string& written) const;

  // A record whose line no longer stands in its section: "[Window00]:
  // gauge12=... is no longer there; nothing taken out for it".
  std::vector<std::string> notices() const;

 private:
  struct Target {
    std::string name_upper;
    std::vector<int> dropped_gauges;  // the gauge numbers a removal frees, sorted
  };
  std::optional<std::size_t> target_of(std::string_view section) const;
  // The window number of the first section of that name; none where it
  // carries none, or there is no such section.
  std::optional<int> window_of(std::string_view section) const;
  int lowered(const Target& target, int gauge) const;
  // The record's line `written` as it stands after the removal; none where
  // it goes.
  std::optional<std::string> record_after(std::string_view written, const AddedLine& record) const;

  int removed_;
  bool read_ = false;
  std::vector<AddedLine> records_;
  std::vector<Target> targets_;
  std::set<std::size_t> dropped_lines_;
  std::vector<std::string> missing_;
  // The window number (section_number) of the first section of each name,
  // the names upper-cased; none where it carries none.
  std::map<std::string, std::optional<int>> window_sections_;
  // During the pass: the target whose section the lines stand in, the
  // targets whose first section has been met, and whether the section is a
  // window section that stays.
  std::optional<std::size_t> in_target_;
  std::vector<bool> met_;
  bool in_window_section_ = false;
};

}  // namespace sembrix::panelcfg
