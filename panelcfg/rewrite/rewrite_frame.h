// The frame that install and remove share and the run below its verbs, as
// the engine's rewriters see them: where a producer's lines go, the files it
// reads, one file's rewrite and a list of them on workers. Internal to the
// engine: the entry header (panelcfg.h) does not include it. The order of
// the steps and what each failure leaves: rewrite.h, at its top.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "panelcfg/rewrite/rewrite.h"
#include "panelcfg/format/rules.h"
#include "panelcfg/format/text_file.h"
#include "platform/fs/file_system.h"

namespace sembrix::panelcfg {

// --- The frame that install and remove share ---------------------------------

// Where a rewrite's lines go: the staging file, or a preview of the
// change. The producer says of every line of the panel file whether it is
// kept, dropped or changed, and which lines it adds; it reads the panel
// file's first line before it writes anything, since that line's end is the
// one every line written gets.
class RewriteOutput {
 public:
  virtual ~RewriteOutput() = default;
  // The panel file's line just read, written as read.
  virtual void keep(std::string_view line) = 0;
  // The panel file's line just read, not written.
  virtual void drop(std::string_view line) = 0;
  // The panel file's line just read, written as `written`.
  virtual void change(std::string_view line, std::string_view written) = 0;
  // A line that the panel file does not hold.
  virtual void add(std::string_view line) = 0;

  // Runs of the panel file's lines just read as one (LineReader::take_run),
  // their line ends included. An output that takes them names the line end
  // every line it writes gets, so that the producer asks only for runs it
  // can keep byte for byte; an output that returns none (the default) is
  // given every line alone.
  virtual std::string_view run_line_end() const { return {}; }
  virtual void keep_run(std::string_view) {}
  virtual void drop_run(std::string_view) {}

  // An output that can forget every line given so far and start again, for
  // a producer that found out late that it must write otherwise.
  virtual bool can_restart() const { return false; }
  virtual void restart() {}

  // An output that can put bytes in their place after it took the lines
  // that follow them (the staging file, by a positioned write before its
  // flush), for a producer that learns them late: a line added with
  // add_with_blank() holds, from byte `at`, `size` bytes that stand for
  // others of the same length, which fill_blank() gives before the
  // producer returns. One blank at a time.
  virtual bool can_fill_in() const { return false; }
  virtual void add_with_blank(std::string_view line, std::size_t /*at*/, std::size_t /*size*/) { add(line); }
  virtual void fill_blank(std::string_view /*bytes*/) {}
};

// An output that passes every call on to another: an output that stands
// between the producer and the rewrite's output overrides only what it
// watches or changes, and passes on what it does not know of.
class RewriteOutputWrapper : public RewriteOutput {
 public:
  explicit RewriteOutputWrapper(RewriteOutput& out) : out_(out) {}
  void keep(std::string_view line) override { out_.keep(line); }
  void drop(std::string_view line) override { out_.drop(line); }
  void change(std::string_view line, std::string_view written) override { out_.change(line, written); }
  void add(std::string_view line) override { out_.add(line); }
  std::string_view run_line_end() const override { return out_.run_line_end(); }
  void keep_run(std::string_view bytes) override { out_.keep_run(bytes); }
  void drop_run(std::string_view bytes) override { out_.drop_run(bytes); }
  bool can_restart() const override { return out_.can_restart(); }
  void restart() override { out_.restart(); }
  bool can_fill_in() const override { return out_.can_fill_in(); }
  void add_with_blank(std::string_view line, std::size_t at, std::size_t size) override {
    out_.add_with_blank(line, at, size);
  }
  void fill_blank(std::string_view bytes) override { out_.fill_blank(bytes); }

 protected:
  RewriteOutput& out() const { return out_; }

 private:
  RewriteOutput& out_;
};

// A failure of a file other than the panel file, named in the reason: the
// system's text for `code`, or `text` where it is set.
struct OtherFileError {
  std::string file;
  ErrorCode code = 0;
  std::string text;
  bool failed() const { return code != 0 || !text.empty(); }
};

// The reason for an outcome that `other` fails.
RewriteOutcome other_file_error(const FileSystem& fs, const OtherFileError& other);

struct RewriteFiles {
  FileSystem& fs;
  PendingError& error;  // the panel file's errors
  LineReader& panel;    // open on the panel file
  RewriteOutput& out;
  const std::string& panel_file;  // the file actually opened (a case variant, maybe)
  OtherFileError other;           // the first failure of another file the producer read
  // Install: the new window's number, and the lowest number below it that no
  // title entry carries (-1 when there is none).
  int window_number = -1;
  int first_gap = -1;
  // A refusal's own text, where the status's (refusal_text) says too little.
  std::string reason;
  // Remove: another window entry of the title stands beside the one removed.
  bool title_left = false;
  // RewriteOutcome::notices and ident_notices, where the file is replaced.
  std::vector<RewriteNotice> notices = {};
  std::optional<std::vector<std::string>> ident_notices = std::nullopt;
  // The panel folder, open: its files are looked at only through it.
  platform::Folder* panel_folder = nullptr;
};

// Opens `reader` for a reading of the panel file ahead of the rewrite's own:
// on a copy of the bytes that the rewrite's reader holds where they are the
// whole file (as a panel file mostly is), else on the file again.
void open_first_reading(RewriteFiles& files, LineReader& reader);

// The lines of a reading ahead of the rewrite, one at a time with their key
// and their place among the file's lines. Where the caller says that only
// section headers count, the lines before the next one holding "[" are
// passed over in one piece (LineReader::take_run).
class NumberedLines {
 public:
  explicit NumberedLines(LineReader& reader) : reader_(reader) {}
  // Reads the next line that may count; false at the end of the file.
  bool next(bool headers_only) {
    while (!reader_.at_end()) {
      if (headers_only) {
        const std::size_t skipped = reader_.take_run({}, true).lines;
        index_ += skipped;
        if (skipped > 0) continue;
      }
      line_ = reader_.next_line();
      key_ = line_key(line_, reader_.on_first_line());
      here_ = index_++;
      return true;
    }
    return false;
  }
  std::string_view line() const { return line_; }
  std::string_view key() const { return key_; }
  // The line's index among the file's lines, from 0.
  std::size_t index() const { return here_; }

 private:
  LineReader& reader_;
  std::string_view line_, key_;
  std::size_t index_ = 0, here_ = 0;
};

// --- The run below its verbs (rewrite_run.h) ---------------------------------

// What a rewrite of a run claims (R3), in the order of the list.
struct Claim {
  // Asked once the panel folder is open, before anything in it is: returns
  // once no earlier rewrite of the run has that folder in hand.
  std::function<void(platform::Folder& folder)> folder;
  // Asked once the panel file is open: true when an earlier rewrite of the
  // run had that file in hand (through another folder), so that this one
  // waited for it and must open the panel file again. It calls `let_go`
  // before it waits, so that the rewrite holds no file open that the one it
  // waits for must replace (on Windows an open file cannot be).
  std::function<bool(const platform::FileIdentity& file, const std::function<void()>& let_go)> file;
};

// One file's rewrite, steps 1 to 7, in the run's host folder `host`.
// With `journal`, the panel file is kept there before its replace, and not
// replaced where it cannot be (journal.h).
RewriteOutcome rewrite_panel_in(FileSystem& fs, platform::Folder& host, const std::string& path,
                                const RewriteOptions& options, const Producer& produce, const Claim* claim = nullptr,
                                KeptFiles* journal = nullptr);

// The rewrite of the file `index` of a list.
using RewriteOne = std::function<RewriteOutcome(std::size_t index, const Claim* claim)>;
// R3 to R5: rewrites the `count` files of a list on up to
// RewriteOptions::workers workers, and returns how many outcomes were told.
std::size_t rewrite_in_order(FileSystem& fs, const RewriteOptions& options, std::size_t count,
                             const RewriteOne& rewrite, const OutcomeTold& told, const CancelAsked& cancelled);

// The refusal of a window definition file with a line that starts a
// section (WindowBody::section_header_line), or with blocks not as the
// format asks (WindowBody::block_refusal).
RewriteOutcome window_file_header(const WindowBody& body);

}  // namespace sembrix::panelcfg
