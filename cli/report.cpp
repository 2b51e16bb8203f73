#include "cli/report.h"

#include "cli/cli.h"
#include "cli/json.h"
#include "panelcfg/panelcfg.h"

namespace sembrix::cli {

using panelcfg::shown_name;

Report::Report(std::ostream& out, std::ostream& err, Format format, std::string command, bool dry_run)
    : out_(out), err_(err), format_(format), command_(std::move(command)), dry_run_(dry_run) {}

void Report::set_title(const std::string& title) { title_ = panelcfg::text_of(title); }

void Report::entry(const std::string& folder, const char* installed, const char* result, const std::string& reason,
                   const std::vector<std::string>& notices, const std::string& more) {
  std::string json = "{\"folder\":" + json_string(shown_name(folder)) + ",\"installed\":" + installed;
  if (result != nullptr) {
    json += std::string(",\"result\":\"") + result + "\",\"reasons\":[";
    if (!reason.empty()) json += json_string(shown_name(reason));
    json += "],\"notices\":[";
    for (std::size_t i = 0; i < notices.size(); ++i) json += (i ? "," : "") + json_string(shown_name(notices[i]));
    json += "]";
  }
  entries_.push_back(json + more + "}");
}

void Report::listed(const panelcfg::ListEntry& listed, bool with_aircraft) {
  // A staging file left beside the panel file is told as a notice.
  const std::string staging = listed.staging_left.empty() ? std::string() : panelcfg::staging_left_notice(listed);
  if (format_ != Format::Json) {
    std::string line = panelcfg::list_entry_text(listed);  // its names shown already
    if (with_aircraft) {
      line += listed.used ? "\tused" : "\tunused";
      for (const std::vector<std::string>* titles : {&listed.aircraft, &listed.sharing}) {
        for (const std::string& title : *titles) line += "\t" + shown_name(title);
      }
    }
    out_ << line << '\n';
    if (!staging.empty()) notice(listed.folder, staging);
    if (!listed.used)
      notice(listed.folder, std::string(panelcfg::kUnusedReason) + ": " + panelcfg::unused_reason(listed));
    return;
  }
  // An alias panel: "alias":{"target":FOLDER or null,"reason":null or REASON};
  // a panel never changed: "reason":REASON; a staging file: "notices":[...].
  auto string_or_null = [](const std::string& text) {
    return text.empty() ? std::string("null") : json_string(shown_name(text));
  };
  auto strings = [](const std::vector<std::string>& texts) {
    std::string array = "[";
    for (std::size_t i = 0; i < texts.size(); ++i) array += (i ? "," : "") + json_string(shown_name(texts[i]));
    return array + "]";
  };
  std::string more = ",\"aircraft\":" + strings(listed.aircraft) + ",\"used\":" + (listed.used ? "true" : "false") +
                     ",\"sharing\":" + strings(listed.sharing);
  if (listed.alias)
    more += ",\"alias\":{\"target\":" + string_or_null(listed.alias_target) +
            ",\"reason\":" + string_or_null(listed.alias_reason) + "}";
  if (!listed.reason.empty()) more += ",\"reason\":" + json_string(shown_name(listed.reason));
  if (!staging.empty()) more += ",\"notices\":[" + json_string(shown_name(staging)) + "]";
  entry(listed.folder, listed.installed ? "true" : "false", nullptr, "", {}, more);
}

void Report::notice(const std::string& folder, const std::string& text) {
  if (format_ == Format::Json) {
    notices_.push_back("{\"folder\":" + json_string(shown_name(folder)) +
                       ",\"notice\":" + json_string(shown_name(text)) + "}");
    return;
  }
  err_ << "notice " << shown_name(folder) << ": " << shown_name(text) << '\n';
}

void Report::changed(const std::string& folder, bool install, bool installed, const std::vector<std::string>& notices) {
  if (format_ == Format::Json)
    return entry(folder, installed ? "true" : "false", install ? "installed" : "removed", "", notices);
  if (dry_run_) {
    for (const std::string& notice : notices)
      err_ << "notice " << shown_name(folder) << ": " << shown_name(notice) << '\n';
    return;
  }
  out_ << (install ? "installed " : "removed ") << shown_name(folder);
  for (std::size_t i = 0; i < notices.size(); ++i) out_ << (i ? "; " : " (") << shown_name(notices[i]);
  if (!notices.empty()) out_ << ')';
  out_ << '\n';
}

void Report::told(const panelcfg::ChangeOutcome& outcome) {
  switch (outcome.result) {
    case panelcfg::ChangeResult::Changed: {
      std::vector<std::string> notices;
      for (const panelcfg::ChangeNotice& notice : outcome.notices) notices.push_back(notice.text);
      return changed(outcome.folder, outcome.install, outcome.installed, notices);
    }
    case panelcfg::ChangeResult::AlreadySo:
    case panelcfg::ChangeResult::LeftAlone: return skipped(outcome.folder, outcome.installed, outcome.reason);
    case panelcfg::ChangeResult::Refused: return refused(outcome.folder, outcome.reason);
    case panelcfg::ChangeResult::Failed: return failed(outcome.folder, outcome.reason);
  }
}

void Report::skipped(const std::string& folder, bool installed, const std::string& reason) {
  if (format_ == Format::Json) return entry(folder, installed ? "true" : "false", "skipped", reason);
  (dry_run_ ? err_ : out_) << "skipped " << shown_name(folder) << ": " << shown_name(reason) << '\n';
}

void Report::failed(const std::string& folder, const std::string& reason) {
  if (format_ == Format::Json) return entry(folder, "null", "failed", reason);
  err_ << "sembrix-cli: " << shown_name(folder) << ": " << shown_name(reason) << '\n';
}

void Report::refused(const std::string& folder, const std::string& what) {
  if (format_ == Format::Json) return entry(folder, "null", "failed", what);
  err_ << "sembrix-cli: " << shown_name(folder) << ' ' << shown_name(what) << '\n';
}

void Report::error(const std::string& message) {
  if (format_ == Format::Json) {
    errors_.push_back(json_string(shown_name(message)));
    return;
  }
  err_ << "sembrix-cli: " << shown_name(message) << '\n';
}

int Report::finish(int status) {
  if (format_ == Format::Json) {
    out_ << "{\"command\":" << json_string(command_) << ",\"title\":" << json_string(title_) << ",\"entries\":[";
    for (std::size_t i = 0; i < entries_.size(); ++i) out_ << (i == 0 ? "\n" : ",\n") << entries_[i];
    out_ << "],\n\"errors\":[";
    for (std::size_t i = 0; i < errors_.size(); ++i) out_ << (i == 0 ? "" : ",") << errors_[i];
    out_ << "]";
    // A list tells what is wrong with the aircraft folders it read.
    if (command_ == "list") {
      out_ << ",\n\"notices\":[";
      for (std::size_t i = 0; i < notices_.size(); ++i) out_ << (i == 0 ? "" : ",") << notices_[i];
      out_ << "]";
    }
    out_ << "}\n";
  }
  return flushed(out_, err_, status);
}

int flushed(std::ostream& out, std::ostream& err, int status) {
  out.flush();
  if (out) return status;
  err << "sembrix-cli: write error on standard output\n";
  return kExitFailed;
}

}  // namespace sembrix::cli
