#include "cli/cli.h"

#include <optional>
#include <string_view>

#include "cli/json.h"
#include "cli/report.h"
#include "panelcfg/panelcfg.h"
#include "platform/known_folders/known_folders.h"

namespace sembrix::cli {
namespace {

namespace pc = sembrix::panelcfg;

// The usage, within 80 columns. The dry run's diff is applied with patch
// where there is one; Windows (the system that separates folders with a
// backslash) has none, and Git for Windows' git apply reads the same diff
// (with autocrlf off, which it sets on by default: it would turn an LF
// file's line ends into CR LF).
constexpr const char* kUsageStart =
    "usage: sembrix-cli list    [--title TITLE] [--window FILE] [--json]\n"
    "                           [--with-aircraft] [--aircraft PATTERN]...\n"
    "       sembrix-cli install [--title TITLE] [--window FILE]\n"
    "                           [--dry-run | --json] (--all [--with-unused] |\n"
    "                           --aircraft PATTERN... | FOLDER...)\n"
    "       sembrix-cli remove  [--title TITLE] [--window FILE] [--dry-run | --json]\n"
    "                           [--force] (--all [--with-unused] |\n"
    "                           --aircraft PATTERN... | FOLDER...)\n"
    "       sembrix-cli undo    [--list] [--dry-run | --json]\n"
    "       sembrix-cli --help | --version\n"
    "Options may come before the command or after it.\n"
    "\n"
    "Run it from the host's main folder: panel files are searched below its\n"
    "\"aircraft\" folder, its \"SimObjects\" folder, or both, whatever their case,\n"
    "then below the add-on folders that FSX's or Prepar3D's settings name.\n"
    "\n"
    "  list     one line per usable panel file: \"# \" where the panel window is\n"
    "           installed, two blanks where not, then the folder; an alias panel\n"
    "           adds \" -> \" and the folder of the panel it uses, which install and\n"
    "           remove change; unused panels (no [fltsim] of their aircraft.cfg\n"
    "           or sim.cfg selects them) and aircraft whose panel folder is\n"
    "           missing are told on standard error as \"notice FOLDER: ...\"\n"
    "  install  adds the panel window to each FOLDER's panel file\n"
    "  remove   takes the panel window out of each FOLDER's panel file\n"
    "  undo     puts back the panel files of the last install or remove not yet\n"
    "           undone, as they were before it (each run keeps them in the\n"
    "           folder tivak.journal); again, the run before; --list names the runs\n"
    "\n"
    "  FOLDER         a folder as the list shows it, for example\n"
    "                 aircraft/trainer/panel or SimObjects/Airplanes/C172/panel\n"
    "                 (below an add-on folder, its full path), or its full path\n"
    "                 (in a Wine prefix also the Windows path, C:\\...)\n"
    "                 (\"/\" and \"\\\" both separate folders)\n"
    "  --all          every listed folder that needs the change, but for the\n"
    "                 panels no aircraft flies\n"
    "  --with-unused  with --all: the panels no aircraft flies too\n"
    "  --aircraft PATTERN\n"
    "                 the panels flown by an aircraft whose title holds PATTERN,\n"
    "                 in any letter case (\"*\" any characters, \"?\" one); may\n"
    "                 be given again; list shows only those\n"
    "  --with-aircraft\n"
    "                 list: after each line a tab, \"used\" or \"unused\", and a\n"
    "                 tab before each title of the aircraft that fly the panel\n"
    "  --window FILE  the window definition file (default tivak.cfg, which is\n"
    "                 never read through a link)\n"
    "  --title TITLE  the panel window's title (default: the first line of the\n"
    "                 window definition file, after its \"//\")\n"
    "  --dry-run      change nothing; print the change to each panel file as a\n"
    "                 unified diff, and what is skipped on standard error\n";
constexpr const char* kApplyWithPatch = "                 (apply it with: patch -p1 < FILE)\n";
constexpr const char* kApplyOnWindows =
    "                 (Windows has no patch program; Git for Windows applies it:\n"
    "                 git -c core.autocrlf=false apply FILE)\n";
constexpr const char* kUsageEnd =
    "  --json         print one JSON document in place of the lines: each folder\n"
    "                 with its mark, result, reasons and notices\n"
    "  --force        remove also a window of the title that was not installed\n"
    "                 from a window file (the aircraft's own)\n"
    "  --no-journal   change the files without keeping their old content (no undo)\n"
    "\n"
    "A window entry is the window of the title when its whole title, after\n"
    "\"=\" and without the blanks around it, equals TITLE (a to z in any case).\n"
    "remove takes out only a window whose section begins with the window file's\n"
    "\"//\" line; any other is left as it is and the folder fails, unless --force.\n"
    "\n"
    "Examples, in the host's main folder:\n"
    "  sembrix-cli list\n"
    "  sembrix-cli install --all --dry-run > change.diff\n"
    "  sembrix-cli install aircraft/trainer/panel\n"
    "  sembrix-cli remove --all\n"
    "\n"
    "Folders below the scan roots are entered without following a link.\n"
    "\n"
    "Exit status: 0 when every folder was changed or skipped, 1 when any failed,\n"
    "there is no window file, a folder could not be read or standard output\n"
    "could not be written, 2 for a usage error.\n";

std::string usage() {
  return std::string(kUsageStart) + (platform::kPathSeparator == '\\' ? kApplyOnWindows : kApplyWithPatch) + kUsageEnd;
}

enum class Command { List, Install, Remove, Undo };

const char* command_name(Command command) {
  switch (command) {
    case Command::List: return "list";
    case Command::Install: return "install";
    case Command::Remove: return "remove";
    case Command::Undo: return "undo";
  }
  return "";
}

struct Invocation {
  Command command = Command::List;
  std::optional<std::string> title;
  std::string window_file = pc::kDefaultWindowFile;
  bool window_named = false;  // by --window; else the host's own, never read through a link
  bool all = false;
  bool dry_run = false;
  bool json = false;
  bool force = false;
  bool with_unused = false;
  bool with_aircraft = false;
  std::vector<std::string> aircraft;  // the patterns of --aircraft
  bool no_journal = false;
  bool list_runs = false;  // undo --list
  std::vector<std::string> folders;
};

struct Parsed {
  bool help = false;
  bool version = false;
  std::string error;  // a usage error when not empty
  Invocation invocation;
};

// A folder as the list shows it: "aircraft/trainer/", "aircraft\trainer"
// and "aircraft/trainer" name the same folder, and the list shows it with
// the platform's separator and none at its end.
std::string listed_folder(const std::string& folder) {
  std::string listed = platform::with_native_separators(folder);
  while (listed.size() > 1 && listed.back() == platform::kPathSeparator) listed.pop_back();
  return listed;
}

Parsed parse(const std::vector<std::string>& args) {
  Parsed parsed;
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h") {
      parsed.help = true;
      return parsed;
    }
    if (arg == "--version") {
      parsed.version = true;
      return parsed;
    }
  }
  Invocation& inv = parsed.invocation;
  // The command is the first argument that is no option, as POSIX tools
  // take their operands: options may come before it or after it.
  bool command_given = false;
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!command_given && (options_ended || arg.empty() || arg[0] != '-')) {
      if (arg == "list") {
        inv.command = Command::List;
      } else if (arg == "install") {
        inv.command = Command::Install;
      } else if (arg == "remove") {
        inv.command = Command::Remove;
      } else if (arg == "undo") {
        inv.command = Command::Undo;
      } else {
        parsed.error = "unknown command '" + arg + "'";
        return parsed;
      }
      command_given = true;
      continue;
    }
    if (arg.empty()) {
      parsed.error = "empty folder name";
      return parsed;
    }
    if (options_ended || arg[0] != '-') {
      inv.folders.push_back(listed_folder(arg));
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    // --title and --window take a value, as the next argument or after "=".
    std::string name = arg;
    std::optional<std::string> value;
    if (std::size_t eq = arg.find('='); eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    }
    if (name == "--title" || name == "--window" || name == "--aircraft") {
      if (!value) {
        if (i + 1 == args.size()) {
          parsed.error = name + " needs a value";
          return parsed;
        }
        value = args[++i];
      }
      if (name == "--title") {
        inv.title = *value;
      } else if (name == "--aircraft") {
        if (value->empty()) {
          parsed.error = "--aircraft needs a pattern";
          return parsed;
        }
        inv.aircraft.push_back(*value);
      } else {
        inv.window_file = *value;
        inv.window_named = true;
      }
    } else if (arg == "--all") {
      inv.all = true;
    } else if (arg == "--dry-run") {
      inv.dry_run = true;
    } else if (arg == "--json") {
      inv.json = true;
    } else if (arg == "--force") {
      inv.force = true;
    } else if (arg == "--with-unused") {
      inv.with_unused = true;
    } else if (arg == "--with-aircraft") {
      inv.with_aircraft = true;
    } else if (arg == "--no-journal") {
      inv.no_journal = true;
    } else if (arg == "--list") {
      inv.list_runs = true;
    } else {
      parsed.error = "unknown option '" + arg + "'";
      return parsed;
    }
  }
  if (!command_given) {
    parsed.error = "no command given";
    return parsed;
  }

  const int selections = (inv.all ? 1 : 0) + (inv.aircraft.empty() ? 0 : 1) + (inv.folders.empty() ? 0 : 1);
  if (inv.force && inv.command != Command::Remove) {
    parsed.error = "--force is for remove only";
  } else if (inv.with_unused && !inv.all) {
    parsed.error = "--with-unused goes with --all";
  } else if (inv.with_aircraft && inv.command != Command::List) {
    parsed.error = "--with-aircraft is for list only";
  } else if (inv.no_journal && inv.command != Command::Install && inv.command != Command::Remove) {
    parsed.error = "--no-journal is for install and remove";
  } else if (inv.list_runs && inv.command != Command::Undo) {
    parsed.error = "--list is for undo";
  } else if (inv.command == Command::Undo) {
    if (inv.all || !inv.folders.empty() || !inv.aircraft.empty() || inv.title || inv.window_named)
      parsed.error = "undo takes no folders, no --all, --aircraft, --title or --window";
    else if (inv.list_runs && inv.dry_run) parsed.error = "--list names the runs; it does not go with --dry-run";
    else if (inv.dry_run && inv.json) parsed.error = "--dry-run prints a patch; it does not go with --json";
  } else if (inv.command == Command::List) {
    if (inv.all || inv.dry_run || !inv.folders.empty())
      parsed.error = "list takes no folders, no --all and no --dry-run";
  } else if (selections > 1) {
    parsed.error = "give one of --all, --aircraft or folders";
  } else if (selections == 0) {
    parsed.error = "give the folders to change, --all or --aircraft";
  } else if (inv.dry_run && inv.json) {
    parsed.error = "--dry-run prints a patch; it does not go with --json";
  }
  return parsed;
}

int usage_error(std::ostream& err, const std::string& message) {
  err << "sembrix-cli: " << pc::shown_name(message) << " (see sembrix-cli --help)\n";
  return kExitUsage;
}

// The list's entries; each folder the scan could not read is told to
// `report` with the reason ("sembrix-cli: FOLDER: REASON"), and makes
// `unreadable` true.
// With `notices`, what the list finds wrong with an aircraft folder is told
// to `report` ("notice FOLDER: ..."). The entries know who flies each,
// alias panels' aircraft included (share_aircraft).
std::vector<pc::ListEntry> list_entries(platform::FileSystem& fs, const std::vector<std::string>& roots,
                                        const pc::HostFolders& host, const std::string& title, Report& report,
                                        bool& unreadable, bool notices = false) {
  std::vector<pc::ListEntry> entries;
  pc::FleetOptions fleet;
  fleet.files = pc::config_files_of(host.host.kind);
  if (notices) fleet.notice = [&report](const pc::FleetNotice& notice) { report.notice(notice.folder, notice.text); };
  pc::list_panels(
      fs, roots, host.add_on_roots, title, [&entries](pc::ListEntry entry) { entries.push_back(std::move(entry)); },
      [&](const std::string& folder, const std::string& reason) {
        report.error(folder + ": " + reason);
        unreadable = true;
      },
      std::nullopt, fleet);
  pc::share_aircraft(entries);
  return entries;
}

// The entry is flown by an aircraft, its own or one through an alias,
// whose title matches one of the patterns.
bool flown_by_any(const pc::ListEntry& entry, const std::vector<std::string>& patterns) {
  for (const std::vector<std::string>* titles : {&entry.aircraft, &entry.sharing}) {
    for (const std::string& title : *titles) {
      for (const std::string& pattern : patterns)
        if (pc::title_matches(pattern, title)) return true;
    }
  }
  return false;
}

std::string patterns_text(const std::vector<std::string>& patterns) {
  std::string text;
  for (const std::string& pattern : patterns) text += (text.empty() ? "'" : " or '") + pattern + "'";
  return text;
}

void say_no_scan_root(Report& report) {
  report.error(std::string("no \"") + pc::kAircraftRoot + "\" or \"" + pc::kSimObjectsRoot +
               "\" folder here; run it from the host's main folder");
}

// The folder checked against the scan root it names, and that root.
pc::NamedFolder check_named_folder(platform::FileSystem& fs, const std::vector<std::string>& roots,
                                   const std::string& folder, std::string& root_of_folder) {
  for (const std::string& root : roots) {
    pc::NamedFolder checked = pc::check_named_folder(fs, root, folder);
    if (!checked.below_root) continue;
    root_of_folder = root;
    return checked;
  }
  return {};
}

// The scan roots as a refusal names them: "aircraft", "aircraft or SimObjects".
std::string roots_text(const std::vector<std::string>& roots) {
  if (roots.empty()) return pc::kAircraftRoot;
  std::string text;
  for (const std::string& root : roots) text += (text.empty() ? "" : " or ") + root;
  return text;
}

std::string files_text(std::size_t count) { return std::to_string(count) + (count == 1 ? " file" : " files"); }

// sembrix-cli undo: the runs kept (--list), or the last run not yet undone
// put back.
int run_undo(const Invocation& inv, std::ostream& out, std::ostream& err, platform::FileSystem& fs,
             const platform::KnownFolders& known) {
  if (inv.list_runs) {
    std::unique_ptr<platform::Folder> host;
    std::vector<pc::JournalRun> runs;
    if (fs.open_folder(".", host) == 0) runs = pc::journal_runs(fs, *host, pc::JournalRead::Names);
    std::string json;
    for (const pc::JournalRun& run : runs) {
      const std::string state = run.undone ? "undone" : "kept";
      if (inv.json) {
        json += std::string(json.empty() ? "" : ",") + "{\"run\":" + json_string(run.name) +
                ",\"when\":" + json_string(pc::run_time_text(run.when)) +
                ",\"command\":" + json_string(pc::shown_name(run.command)) + ",\"files\":" + std::to_string(run.files) +
                ",\"state\":" + json_string(state) + "}";
      } else {
        out << run.name << "  " << pc::run_time_text(run.when) << "  " << pc::shown_name(run.command) << "  "
            << files_text(run.files) << (run.undone ? "  undone" : "") << "\n";
      }
    }
    if (inv.json) out << "{\"command\":\"undo\",\"runs\":[" << json << "]}\n";
    if (runs.empty() && !inv.json) err << "sembrix-cli: no run kept in " << pc::kJournalFolderName << "\n";
    return flushed(out, err, kExitDone);
  }
  pc::RewriteOptions options;
  options.add_on_roots = pc::read_host_folders(fs, known).add_on_roots;
  pc::JournalRun run;
  std::vector<pc::UndoOutcome> outcomes;
  // A dry run prints the patch of what undo would put back, writes nothing
  // and waits for no one; the rest goes to standard error.
  const std::string failure =
      inv.dry_run ? pc::preview_undo(fs, options, out, run, outcomes) : pc::undo_last_run(fs, options, run, outcomes);
  if (!failure.empty()) {
    err << "sembrix-cli: " << pc::shown_name(failure) << "\n";
    if (inv.json) out << "{\"command\":\"undo\",\"errors\":[" << json_string(pc::shown_name(failure)) << "]}\n";
    flushed(out, err, kExitFailed);
    return kExitFailed;
  }
  bool failed = false;
  std::string json;
  if (inv.dry_run) {
    err << "undo of run " << run.name << " (" << pc::shown_name(run.command) << ", " << pc::run_time_text(run.when)
        << ", " << files_text(run.entries.size()) << "), as a patch\n";
  } else if (!inv.json) {
    out << "undo of run " << run.name << " (" << pc::shown_name(run.command) << ", " << pc::run_time_text(run.when)
        << ", " << files_text(run.entries.size()) << ")\n";
  }
  for (const pc::UndoOutcome& outcome : outcomes) {
    const std::string path = pc::shown_name(outcome.path);
    const char* result = "put back";
    switch (outcome.status) {
      case pc::UndoOutcome::Status::PutBack: break;
      case pc::UndoOutcome::Status::AsBefore: result = "as before"; break;
      case pc::UndoOutcome::Status::ChangedSince:
        result = "left";
        failed = true;
        break;
      case pc::UndoOutcome::Status::Failed:
        result = "failed";
        failed = true;
        break;
    }
    if (inv.json) {
      json += std::string(json.empty() ? "" : ",") + "{\"path\":" + json_string(path) +
              ",\"result\":" + json_string(result) + ",\"reason\":" + json_string(pc::shown_name(outcome.reason)) + "}";
    } else if (outcome.reason.empty()) {
      if (!inv.dry_run) out << "put back  " << path << "\n";
    } else if (outcome.status == pc::UndoOutcome::Status::AsBefore) {
      (inv.dry_run ? err : out) << "as before " << path << "\n";
    } else {
      err << "sembrix-cli: " << path << ": " << pc::shown_name(outcome.reason) << "\n";
    }
  }
  if (run.unreadable > 0) {
    failed = true;
    err << "sembrix-cli: run " << run.name << ": " << files_text(run.unreadable)
        << " of its journal not whole; not put back\n";
  }
  if (inv.json) {
    out << "{\"command\":\"undo\",\"run\":" << json_string(run.name) << ",\"files\":[" << json << "]}\n";
  }
  return flushed(out, err, failed ? kExitFailed : kExitDone);
}

}  // namespace

bool prints_patch(const std::vector<std::string>& args) {
  const Parsed parsed = parse(args);
  return !parsed.help && !parsed.version && parsed.error.empty() && parsed.invocation.dry_run;
}

int run_cli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, platform::FileSystem& fs,
            const platform::Elevation& elevation) {
  return run_cli(args, out, err, fs, platform::known_folders("."), elevation);
}

int run_cli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, platform::FileSystem& fs,
            const platform::KnownFolders& known, const platform::Elevation& elevation) {
  const Parsed parsed = parse(args);
  if (parsed.help) {
    out << usage();
    return flushed(out, err, kExitDone);
  }
  if (parsed.version) {
    out << "sembrix-cli " << SEMBRIX_VERSION << "\n";
    return flushed(out, err, kExitDone);
  }
  if (!parsed.error.empty()) return usage_error(err, parsed.error);
  Invocation inv = parsed.invocation;
  if (inv.command == Command::Undo) return run_undo(inv, out, err, fs, known);
  // Names are found whatever their letter case, as on Windows, where the
  // exact one does not exist: the window definition file and the folders.
  inv.window_file = pc::path_in_any_case(fs, inv.window_file);
  // The host's own roots, then the add-on folders its settings name.
  const pc::HostFolders host = pc::read_host_folders(fs, known);
  const std::vector<std::string> roots = pc::all_scan_roots(fs, host);
  // The folders as users type them: a full path through the host folder,
  // and on Linux a Windows path inside the host's Wine prefix, are taken as
  // the folders the list names where those lie below a scan root; any other
  // is refused as it was typed.
  for (std::string& folder : inv.folders) {
    const std::string as_listed = listed_folder(pc::typed_folder(fs, known, folder));
    std::string root;
    if (as_listed != folder && check_named_folder(fs, roots, as_listed, root).below_root) folder = as_listed;
  }
  Report report(out, err, inv.json ? Report::Format::Json : Report::Format::Text, command_name(inv.command),
                inv.dry_run);
  const bool scans = inv.command == Command::List || inv.all || !inv.aircraft.empty();
  if (roots.empty() && scans) say_no_scan_root(report);
  if (scans) {
    for (const std::string& reason : host.reasons) report.error(reason);
  }

  // The window title: --title, else the first line of the window definition
  // file in use. Blanks and control codes at its ends are dropped, as the
  // window does: no entry could ever match a title that keeps them.
  // The host's own window file is taken as it stands there: a link there may
  // lead to any file of the machine, and its text would go into every panel.
  const platform::Links window_links = inv.window_named ? platform::Links::Followed : platform::Links::NotFollowed;
  const pc::WindowFileTitle from_file = pc::read_window_title(fs, inv.window_file, window_links);
  const std::string title(pc::trim(inv.title ? *inv.title : from_file.title));
  report.set_title(title);

  // The host's own window file missing is no error in the command: the
  // user is told what to do.
  const bool no_host_window_file = !inv.window_named && !from_file.readable && fs.is_not_found(from_file.error);
  const std::string no_window_file =
      "no window file " + inv.window_file + " here: write one (see the manual) or name one with --window";
  std::string window_file_failure = "window file " + inv.window_file + ": " + fs.describe(from_file.error);
  if (no_host_window_file) window_file_failure = no_window_file;
  if (from_file.error == platform::kIsLink)
    window_file_failure = inv.window_file + " is a link; name the file with --window";

  if (inv.command == Command::List) {
    // Listed all the same: without a title, every entry shows as not
    // installed, and the user is told why.
    if (title.empty()) {
      report.error((from_file.readable ? "window file " + inv.window_file + ": no title on its first line (//TITLE)"
                                       : window_file_failure) +
                   "; no window is marked installed");
    }
    // A settings file that could not be read may name folders the list
    // misses, as an unreadable folder may hold panels it misses.
    bool unreadable = host.unreadable;
    const std::vector<pc::ListEntry> entries = list_entries(fs, roots, host, title, report, unreadable, true);
    std::size_t shown = 0;
    for (const pc::ListEntry& entry : entries) {
      if (!inv.aircraft.empty() && !flown_by_any(entry, inv.aircraft)) continue;
      report.listed(entry, inv.with_aircraft);
      ++shown;
    }
    // An empty list says why: no panel file, or none with a window titles
    // section, or none that the aircraft asked for fly.
    if (entries.empty() && !roots.empty() && !unreadable) report.error(pc::empty_list_reason(fs, roots));
    if (!entries.empty() && shown == 0)
      report.error("no listed panel is flown by an aircraft whose title holds " + patterns_text(inv.aircraft));
    return report.finish(unreadable ? kExitFailed : kExitDone);
  }

  // Install needs the file; remove, only where it gives the title.
  if (!from_file.readable && (inv.command == Command::Install || !inv.title)) {
    if (!no_host_window_file) return usage_error(err, window_file_failure);
    report.error(no_window_file);
    return report.finish(kExitFailed);
  }
  if (title.empty())
    return usage_error(err, "no window title: give --title, or a window file whose first line is //TITLE");

  // The temporary file is held from before the scan to the last rewrite, so
  // no other run's rewrite changes a file between the scan and this run's
  // rewrite of it. Where it cannot be had, each rewrite fails with the reason.
  // A dry run writes nothing and waits for no one.
  pc::RewriteOptions options;
  if (!inv.window_named) options.host_window_file = inv.window_file;
  // Every run that changes files keeps their old content, so that undo can
  // put it back, unless asked not to.
  if (!inv.dry_run && !inv.no_journal) options.journal = command_name(inv.command);
  options.add_on_roots = host.add_on_roots;
  pc::RewriteRun rewrites(fs, options);
  if (!inv.dry_run) rewrites.hold();

  // What the user chose, in order: with --all every listed entry that needs
  // the change, else the folders named, each an entry or refused in its place.
  std::vector<pc::ListEntry> entries;
  std::vector<pc::Choice> choices;
  bool unreadable = false;
  // The listed folders where a stopped run left a staging file: the run
  // removes them once it holds the host, whatever it changes.
  std::vector<std::string> staging_left;
  // --aircraft picks as --all does, among the panels its aircraft fly.
  bool none_flown = false;
  if (inv.all || !inv.aircraft.empty()) {
    const bool want_installed = inv.command == Command::Remove;
    bool any_flown = false;
    for (pc::ListEntry& entry : list_entries(fs, roots, host, title, report, unreadable)) {
      if (!entry.staging_left.empty()) staging_left.push_back(entry.folder);
      if (!inv.aircraft.empty() && !flown_by_any(entry, inv.aircraft)) continue;
      any_flown = true;
      if (entry.installed != want_installed) continue;
      choices.emplace_back().entry = entries.size();
      entries.push_back(std::move(entry));
    }
    if (!inv.aircraft.empty() && !any_flown) {
      report.error("no listed panel is flown by an aircraft whose title holds " + patterns_text(inv.aircraft));
      none_flown = true;
    }
  }
  for (const std::string& folder : inv.folders) {
    // Only a folder that the list could show is changed: below a scan
    // root, reached through no link. It is found whatever its letter
    // case, as on Windows, and named in the answer as it is on disk.
    std::string root;
    const pc::NamedFolder checked = check_named_folder(fs, roots, folder, root);
    pc::Choice& choice = choices.emplace_back();
    if (!checked.below_root) {
      choice = {pc::Choice::kNoEntry, folder, "is not below " + roots_text(roots), true};
    } else if (checked.link) {
      // A link or no folder on the way down is named where it stands.
      choice = {pc::Choice::kNoEntry, checked.failed_at, "is a link; not followed", true};
    } else if (!checked.failed_at.empty()) {
      choice = {pc::Choice::kNoEntry, checked.failed_at, checked.reason, false};
    } else if (!checked.usable()) {
      choice = {pc::Choice::kNoEntry, folder, checked.reason, false};
    } else {
      choice.entry = entries.size();
      entries.push_back(pc::folder_entry(fs, roots, host.add_on_roots, root, checked.folder, title));
      if (!entries.back().staging_left.empty()) staging_left.push_back(checked.folder);
    }
  }

  // Each panel file once, also where several aliases use it, in the place
  // of the first entry that names it; the rewrites several at once, what is
  // told of each folder told in the order of the folders. A dry run previews
  // one folder after the other.
  pc::ChangeOptions change;
  change.title = title;
  change.window_file = inv.window_file;
  // A window whose section begins with the window file's title line came
  // from that file too, whatever --title says.
  change.window_file_title = from_file.title;
  change.direction = inv.command == Command::Install ? pc::ChangeDirection::Install : pc::ChangeDirection::Remove;
  change.own_windows = inv.force ? pc::OwnWindows::Removed : pc::OwnWindows::Refused;
  change.named = !inv.all && inv.aircraft.empty();
  change.every_listed = !change.named;
  change.unused_too = inv.with_unused;
  change.preview = inv.dry_run ? &out : nullptr;
  // A dry run's diffs name their files so that patch applies them as
  // printed, from the folder the first of them names where that is not this
  // one.
  if (inv.dry_run) change.diff_folder = pc::diff_folder(fs, roots);
  change.staging_left = staging_left;
  change.elevation = &elevation;
  // --all with nothing to search has done nothing that was asked, and a
  // folder it could not read (or a settings file naming more) may hold a
  // panel it should have changed.
  bool any_failed = (inv.all && (roots.empty() || host.unreadable)) || unreadable || none_flown;
  pc::run_changes(rewrites, entries, pc::panel_changes(entries, choices), change,
                  [&](const pc::ChangeOutcome& outcome) {
                    report.told(outcome);
                    any_failed = any_failed || outcome.failed();
                  });
  return report.finish(any_failed ? kExitFailed : kExitDone);
}

}  // namespace sembrix::cli
