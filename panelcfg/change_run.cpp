#include "panelcfg/change_run.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <ostream>
#include <streambuf>
#include <unordered_set>

#include "panelcfg/format/file_names.h"
#include "panelcfg/rewrite/install.h"
#include "panelcfg/rewrite/remove.h"
#include "panelcfg/scan/scan.h"
#include "panelcfg/format/text_encodings.h"
#include "panelcfg/host/window_file.h"
#include "panelcfg/host/window_ident.h"

namespace sembrix::panelcfg {
namespace {

// A stream that passes everything on to another one, with a heading before
// the first byte (none where nothing is written): a dry run's diffs and the
// line that says where they apply. Nothing is held back, so that a diff of
// any size goes through in pieces.
class HeadedStream final : public std::ostream {
 public:
  HeadedStream(std::ostream& out, std::string heading) : std::ostream(&buffer_), buffer_(out, std::move(heading)) {}

 private:
  class Buffer final : public std::streambuf {
   public:
    Buffer(std::ostream& out, std::string heading) : out_(out), heading_(std::move(heading)) {}

   protected:
    int_type overflow(int_type c) override {
      if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
      const char ch = traits_type::to_char_type(c);
      return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
    }
    std::streamsize xsputn(const char* data, std::streamsize size) override {
      if (!heading_.empty()) {
        out_.write(heading_.data(), static_cast<std::streamsize>(heading_.size()));
        heading_.clear();
      }
      out_.write(data, size);
      return out_ ? size : 0;
    }
    int sync() override { return out_.flush() ? 0 : -1; }

   private:
    std::ostream& out_;
    std::string heading_;
  };
  Buffer buffer_;
};

NoticeKind kind_of(RewriteNoticeKind kind) {
  switch (kind) {
    case RewriteNoticeKind::SectionNotFound: return NoticeKind::SectionNotFound;
    case RewriteNoticeKind::GaugeNotFound: return NoticeKind::GaugeNotFound;
    case RewriteNoticeKind::AddedLineGone: return NoticeKind::AddedLineGone;
  }
  return NoticeKind::SectionNotFound;
}

// One run's state: the changes settled without a rewrite, the rewrites, and
// what the outcomes need.
class Run {
 public:
  Run(RewriteRun& rewrites, const std::vector<ListEntry>& entries, const std::vector<PanelChange>& changes,
      const ChangeOptions& options)
      : fs_(rewrites.file_system()),
        rewrites_(rewrites),
        entries_(entries),
        changes_(changes),
        options_(options),
        scope_{options.window_file_title, options.own_windows == OwnWindows::Removed} {}

  ChangeRunEnd run(const ChangeTold& told, const CancelAsked& cancelled) {
    ChangeRunEnd end;
    // Each change in order: settled here and now, or queued for the
    // rewrites; a settled one waits for the rewrites queued before it.
    std::vector<std::optional<ChangeOutcome>> settled;
    std::vector<std::size_t> rewritten;  // the change of each file of the list
    RewriteList list{{}, options_.title, options_.window_file, scope_};
    if (options_.preview == nullptr) list.staging_left = options_.staging_left;
    bool stopped = false;
    for (std::size_t at = 0; at < changes_.size() && !stopped; ++at) {
      const bool install = installs(changes_[at]);
      std::optional<ChangeOutcome> outcome = passed_by(at, install);
      if (!outcome && install && options_.window_file.empty()) {
        stopped = true;
        break;
      }
      if (!outcome) outcome = probed(at, install);
      if (!outcome && options_.preview != nullptr) outcome = preview(at, install);
      if (!outcome) {
        list.files.push_back({panel_path(changes_[at].panel_folder), install});
        rewritten.push_back(at);
      }
      settled.push_back(std::move(outcome));
    }

    // The settled changes before `end` that are not yet told.
    std::size_t next = 0;
    const auto tell_settled_before = [&](std::size_t before) {
      for (; next < before; ++next) {
        told(*settled[next]);
        ++end.told;
      }
    };
    const std::size_t rewrites_told = rewrites_.rewrite_all(
        list,
        [&](std::size_t index, const RewriteOutcome& rewrite) {
          const std::size_t at = rewritten[index];
          tell_settled_before(at);
          told(heard(at, list.files[index].install, rewrite));
          ++end.told;
          next = at + 1;
        },
        cancelled);
    if (rewrites_told == list.files.size() && !(cancelled && cancelled())) {
      tell_settled_before(settled.size());
      end.no_window_file = stopped;
    }
    return end;
  }

 private:
  bool marked(const PanelChange& change) const {
    return !change.chosen.empty() && entries_[change.chosen.front()].installed;
  }
  bool installs(const PanelChange& change) const {
    switch (options_.direction) {
      case ChangeDirection::ByMark: return !marked(change);
      case ChangeDirection::Install: return true;
      case ChangeDirection::Remove: return false;
    }
    return true;
  }

  ChangeOutcome outcome_of(std::size_t at, bool install, ChangeResult result, std::string reason,
                           bool installed) const {
    ChangeOutcome outcome;
    outcome.change = at;
    outcome.folder = changes_[at].folder;
    outcome.install = install;
    outcome.result = result;
    outcome.reason = std::move(reason);
    outcome.installed = installed;
    return outcome;
  }

  // What is settled without reading anything: a choice without a panel, and
  // a window of the panel's own that the user keeps.
  std::optional<ChangeOutcome> passed_by(std::size_t at, bool install) const {
    const PanelChange& change = changes_[at];
    if (!change.refused.empty()) {
      const ChangeResult result = change.refused_as_named ? ChangeResult::Refused
                                  : options_.every_listed ? ChangeResult::LeftAlone
                                                          : ChangeResult::Failed;
      return outcome_of(at, install, result, change.refused, marked(change));
    }
    if (options_.every_listed && !options_.unused_too &&
        std::none_of(change.chosen.begin(), change.chosen.end(), [this](std::size_t e) { return entries_[e].used; })) {
      return outcome_of(at, install, ChangeResult::LeftAlone, kUnusedReason, marked(change));
    }
    if (!install && options_.own_windows == OwnWindows::Kept && marked(change) && entries_[change.chosen.front()].own) {
      return outcome_of(at, install, ChangeResult::AlreadySo, own_window_reason(options_.title), true);
    }
    return std::nullopt;
  }

  // For a folder named, what its panel file's probe already tells.
  std::optional<ChangeOutcome> probed(std::size_t at, bool install) {
    const PanelChange& change = changes_[at];
    if (!options_.named) return std::nullopt;
    // Install tells a window of the title of the panel's own from its own.
    ProbeResult probe = check_panel_below(fs_, change.panel_folder, options_.title, scope_.window_file_title, install,
                                          rewrites_.options().add_on_roots);
    if (!probe.has_section) {
      return outcome_of(at, install, ChangeResult::Failed, refusal_text(RewriteStatus::NoTitlesSection),
                        marked(change));
    }
    if (options_.preview != nullptr && previewed_.count(previewed_key(change.panel_folder)) != 0)
      probe.installed = install;
    if (install && probe.installed) {
      return probe.own ? outcome_of(at, install, ChangeResult::LeftAlone, own_window_reason(options_.title), true)
                       : outcome_of(at, install, ChangeResult::AlreadySo, refusal_text(RewriteStatus::AlreadyInstalled),
                                    true);
    }
    if (!install && !probe.installed) {
      return outcome_of(at, install, ChangeResult::AlreadySo, refusal_text(RewriteStatus::NotInstalled), false);
    }
    return std::nullopt;
  }

  ChangeOutcome preview(std::size_t at, bool install) {
    const std::string path = panel_path(changes_[at].panel_folder);
    const std::vector<std::string>& add_on_roots = rewrites_.options().add_on_roots;
    const std::string& names_from = options_.diff_folder.path;
    if (!diff_) diff_ = std::make_unique<HeadedStream>(*options_.preview, options_.diff_folder.heading);
    std::ostream& diff = *diff_;
    const RewriteOutcome rewrite =
        install ? preview_install(fs_, path, options_.title, options_.window_file, diff, add_on_roots, names_from)
                : preview_remove(fs_, path, options_.title, diff, scope_, add_on_roots, names_from);
    diff.flush();
    ChangeOutcome outcome = heard(at, install, rewrite);
    if (outcome.result == ChangeResult::Changed) previewed_.insert(previewed_key(changes_[at].panel_folder));
    return outcome;
  }

  // A panel folder as a dry run remembers it: by identity, so that a folder
  // named twice under two names is shown changed once.
  std::string previewed_key(const std::string& folder) const {
    return folder_key(fs_, folder, rewrites_.options().add_on_roots);
  }

  // A rewrite's outcome (or a preview's) as the user hears it. The rewrite
  // decides again from what it read: another program may have changed the
  // file since the scan or the probe.
  ChangeOutcome heard(std::size_t at, bool install, const RewriteOutcome& rewrite) {
    const PanelChange& change = changes_[at];
    switch (rewrite.status) {
      case RewriteStatus::AlreadyInstalled:
        return outcome_of(at, install, ChangeResult::AlreadySo, rewrite.reason, true);
      case RewriteStatus::NotInstalled: return outcome_of(at, install, ChangeResult::AlreadySo, rewrite.reason, false);
      // Not installed beside it, and said so; the mark shows the window.
      case RewriteStatus::HasOwnWindow: return outcome_of(at, install, ChangeResult::LeftAlone, rewrite.reason, true);
      case RewriteStatus::Replaced: break;
      default: {
        // Said plainly where only an administrator could have changed it.
        ChangeOutcome failed = outcome_of(at, install, ChangeResult::Failed, rewrite.reason, marked(change));
        if (rewrite.status == RewriteStatus::FileError && options_.elevation != nullptr &&
            options_.elevation->refused_for_rights(rewrite.code)) {
          failed.for_rights = true;
          failed.reason = platform::kAdministratorReason;
        }
        return failed;
      }
    }
    // A removal takes out one window of the title; the panel's own may stand.
    ChangeOutcome changed = outcome_of(at, install, ChangeResult::Changed, {},
                                       install || (options_.preview == nullptr && rewrite.title_left));
    // Written all the same where the host may not show it, or where another
    // window has the window's ident; the notices say so.
    if (std::string hidden = hidden_window_notice(rewrite); !hidden.empty())
      changed.notices.push_back({NoticeKind::HiddenWindow, std::move(hidden)});
    if (install) {
      std::vector<std::string> shared =
          rewrite.ident_notices ? *rewrite.ident_notices
                                : ident_notices(fs_, panel_path(change.panel_folder), ident(), rewrite.window_number);
      for (std::string& notice : shared) changed.notices.push_back({NoticeKind::SharedIdent, std::move(notice)});
    }
    if (!change.shared_with.empty())
      changed.notices.push_back({NoticeKind::SharedPanel, shared_panel_notice(change.shared_with)});
    for (const RewriteNotice& notice : rewrite.notices) changed.notices.push_back({kind_of(notice.kind), notice.text});
    return changed;
  }

  // The window file's ident, read once, at the first install that needs it.
  const std::string& ident() {
    if (!ident_) {
      const platform::Links links = options_.window_file == rewrites_.options().host_window_file
                                        ? platform::Links::NotFollowed
                                        : platform::Links::Followed;
      ident_ = window_ident(read_window_body(fs_, options_.window_file, links));
    }
    return *ident_;
  }

  FileSystem& fs_;
  RewriteRun& rewrites_;
  const std::vector<ListEntry>& entries_;
  const std::vector<PanelChange>& changes_;
  const ChangeOptions& options_;
  const RemoveScope scope_;
  std::unordered_set<std::string> previewed_;  // the panel folders a dry run has shown changed (previewed_key)
  std::unique_ptr<HeadedStream> diff_;         // a dry run's: the preview stream, headed
  std::optional<std::string> ident_;
};

}  // namespace

ChangeRunEnd run_changes(RewriteRun& rewrites, const std::vector<ListEntry>& entries,
                         const std::vector<PanelChange>& changes, const ChangeOptions& options, const ChangeTold& told,
                         const CancelAsked& cancelled) {
  return Run(rewrites, entries, changes, options).run(told, cancelled);
}

std::vector<std::string> own_window_folders(const std::vector<ListEntry>& entries,
                                            const std::vector<PanelChange>& changes) {
  std::vector<std::string> folders;
  for (const PanelChange& change : changes) {
    if (!change.refused.empty() || change.chosen.empty()) continue;
    const ListEntry& entry = entries[change.chosen.front()];
    if (entry.installed && entry.own) folders.push_back(change.panel_folder);
  }
  return folders;
}

}  // namespace sembrix::panelcfg
