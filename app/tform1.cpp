#include "app/tform1.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/form_layout.h"
#include "platform/process/current_folder.h"
#include "platform/toolkit/scaling.h"

namespace sembrix::app {

namespace {

// The messages name folders through panelcfg::shown_in_window: a name's
// control characters and bytes that are not UTF-8 escaped as the command
// line prints them, so that no name breaks or forges a line of the message,
// and a backslash as the list shows it.

// What Modify tells once its work has ended, in one box: the panel files
// that could not be changed, those left as they are, then the notices, a
// paragraph for each kind, each line a folder and its reason or notice.
class ModifyMessage {
 public:
  void add(const panelcfg::ChangeOutcome& outcome) {
    if (outcome.result == panelcfg::ChangeResult::Failed || outcome.result == panelcfg::ChangeResult::Refused) {
      failures_.push_back(line(outcome.folder, ": ", outcome.reason));
      for_rights_ = for_rights_ || outcome.for_rights;
    } else if (outcome.result == panelcfg::ChangeResult::LeftAlone) {
      left_alone_.push_back(line(outcome.folder, ": ", outcome.reason));
    }
    for (const panelcfg::ChangeNotice& notice : outcome.notices)
      notices_[notice.kind].push_back(line(outcome.folder, " (", notice.text) + ")");
  }
  // A failure was a refusal for lack of rights.
  bool for_rights() const { return for_rights_; }
  std::string text() const {
    std::string text;
    paragraph(text, {"This panel file could not be changed:", "These panel files could not be changed:"}, failures_);
    paragraph(text, {"This panel file was left as it is:", "These panel files were left as they are:"}, left_alone_);
    for (const auto& [kind, lines] : notices_) paragraph(text, heading(kind), lines);
    return text;
  }

 private:
  struct Heading {
    const char* one;
    const char* many;
  };
  // The one place the window names a kind of notice.
  static Heading heading(panelcfg::NoticeKind kind) {
    switch (kind) {
      case panelcfg::NoticeKind::HiddenWindow:
        return {"The window went into this panel file, but may not show:",
                "The window went into these panel files, but may not show:"};
      case panelcfg::NoticeKind::SharedIdent:
        return {
            "The window went into this panel file, where another window has its ident (a gauge may open that "
            "one instead):",
            "The window went into these panel files, where another window has its ident (a gauge may open "
            "that one instead):"};
      case panelcfg::NoticeKind::SharedPanel:
        return {"This panel file is used by other aircraft too; it was changed once for them all:",
                "These panel files are used by other aircraft too; each was changed once for them all:"};
      case panelcfg::NoticeKind::SectionNotFound:
        return {"The window went into this panel file, but a section its window file adds lines to is not there:",
                "The window went into these panel files, but a section its window file adds lines to is not there:"};
      case panelcfg::NoticeKind::GaugeNotFound:
        return {"The window went into this panel file, but the host finds no file of a gauge it names:",
                "The window went into these panel files, but the host finds no file of a gauge it names:"};
      case panelcfg::NoticeKind::AddedLineGone:
        return {"The window came out of this panel file, but a line it had added was gone already:",
                "The window came out of these panel files, but a line it had added was gone already:"};
    }
    return {"", ""};
  }
  static std::string line(const std::string& folder, const char* between, const std::string& what) {
    return panelcfg::shown_in_window(folder) + between + panelcfg::shown_in_window(what);
  }
  static void paragraph(std::string& text, const Heading& heading, const std::vector<std::string>& lines) {
    if (lines.empty()) return;
    text += std::string(text.empty() ? "" : "\n\n") + (lines.size() == 1 ? heading.one : heading.many) + "\n";
    for (const std::string& line : lines) text += "\n" + line;
  }

  std::vector<std::string> failures_, left_alone_;
  std::map<panelcfg::NoticeKind, std::vector<std::string>> notices_;
  bool for_rights_ = false;
};

// Modify's one question before it removes anything: the panels whose
// window of the title is one of their own, not installed from a window file.
std::string own_windows_question(const std::string& title, const std::vector<std::string>& folders) {
  std::string text =
      folders.size() == 1
          ? "This panel has a window '" + title + "' of its own, not one installed from a window file:\n"
          : "These panels have a window '" + title + "' of their own, not one installed from a window file:\n";
  for (const std::string& folder : folders) text += "\n" + folder;
  return text + (folders.size() == 1 ? "\n\nRemove it too?" : "\n\nRemove them too?");
}

// Undo's question: how many panel files go back, and which run changed them.
std::string undo_question(const panelcfg::JournalRun& run) {
  const std::string files = run.files == 1 ? "the panel file" : "the " + std::to_string(run.files) + " panel files";
  const std::string by = run.command == "Modify" ? "Modify" : "sembrix-cli " + panelcfg::shown_name(run.command);
  return "Put back " + files + " that " + by + " changed (" + panelcfg::run_time_text(run.when) +
         ") as they were before?";
}

// A panel file Undo left as it is, and why.
struct LeftAsItIs {
  std::string folder;
  std::string reason;
};

// The files Undo left as they are, and why; and the files of the run whose
// journal is not whole.
std::string undo_left_message(const std::vector<LeftAsItIs>& left, std::size_t unreadable) {
  std::string text;
  if (!left.empty()) {
    text = left.size() == 1 ? "This panel file was left as it is:\n" : "These panel files were left as they are:\n";
    for (const LeftAsItIs& f : left)
      text += "\n" + panelcfg::shown_in_window(f.folder) + ": " + panelcfg::shown_name(f.reason);
  }
  if (unreadable > 0) {
    text += std::string(text.empty() ? "" : "\n\n") + std::to_string(unreadable) +
            (unreadable == 1 ? " file of the run's journal is" : " files of the run's journal are") +
            " not whole; not put back.";
  }
  return text;
}

// What the progress dialog says.
std::string modify_progress(int done, int total) {
  return std::to_string(done) + " of " + std::to_string(total) + " panels";
}
std::string scan_progress(int found) {
  return std::to_string(found) + (found == 1 ? " panel file found" : " panel files found");
}

std::string no_host_message(const std::string& folder) {
  return "The folder " + panelcfg::shown_in_window(folder) + " holds neither " + panelcfg::kAircraftRoot + " nor " +
         panelcfg::kSimObjectsRoot + ".\n\n" + kChooseHostPrompt;
}

std::string no_editor_message() {
  std::string text = "No text editor could be started.\n\nLooked for:";
  const std::vector<std::string>& editors = platform::known_editors();
  for (std::size_t i = 0; i < editors.size(); ++i) text += (i == 0 ? " " : ", ") + editors[i];
  return text;
}

}  // namespace

TForm1::TForm1(toolkit::Application& app, platform::FileSystem& fs, platform::EditorLauncher& editor,
               std::optional<std::string> host_folder, platform::Elevation& elevation, KnownFoldersOf known_folders)
    : host_folder_(std::move(host_folder)),
      app_(app),
      fs_(fs),
      editor_(editor),
      elevation_(elevation),
      known_folders_(std::move(known_folders)) {
  form_ = app_.create_form(main_form_layout(), handlers(), [this](toolkit::Form& form) { bind_controls(form); });
}

void TForm1::bind_controls(toolkit::Form& form) {
  window_ = &form;
  ListBox1 = &form.control<toolkit::ListBox>("ListBox1");
  Label1 = &form.control<toolkit::Label>("Label1");
  Label2 = &form.control<toolkit::Label>("Label2");
  wintitle_edit = &form.control<toolkit::EditBox>("wintitle_edit");
  winfilelabel = &form.control<toolkit::Label>("winfilelabel");
  showbtn = &form.control<toolkit::Button>("showbtn");
  GroupBox1 = &form.control<toolkit::GroupBox>("GroupBox1");
  changebtn = &form.control<toolkit::Button>("changebtn");
  wineditbtn = &form.control<toolkit::Button>("wineditbtn");
  createbtn = &form.control<toolkit::Button>("createbtn");
  modifybtn = &form.control<toolkit::Button>("modifybtn");
  undobtn = &form.control<toolkit::Button>("undobtn");
  OpenDialog1 = &form.control<toolkit::OpenDialog>("OpenDialog1");
  Label3 = &form.control<toolkit::Label>("Label3");
  usual_notice_ = Label3->text();
  notice_ = usual_notice_;
}

toolkit::HandlerTable TForm1::handlers() {
  auto bound = [this](void (TForm1::*handler)(toolkit::Control&)) {
    return [this, handler](toolkit::Control& sender) { (this->*handler)(sender); };
  };
  return {
      {"FormCreate", bound(&TForm1::FormCreate)},
      {"showbtnClick", bound(&TForm1::showbtnClick)},
      {"wintitle_editChange", bound(&TForm1::wintitle_editChange)},
      {"ListBox1Click", bound(&TForm1::ListBox1Click)},
      {"modifybtnClick", bound(&TForm1::modifybtnClick)},
      {"undobtnClick", bound(&TForm1::undobtnClick)},
      {"ListBox1DblClick", bound(&TForm1::ListBox1DblClick)},
      {"changebtnClick", bound(&TForm1::changebtnClick)},
      {"wineditbtnClick", bound(&TForm1::wineditbtnClick)},
      {"createbtnClick", bound(&TForm1::createbtnClick)},
  };
}

void TForm1::FormCreate(toolkit::Control&) {
  // The width over the design width, and the system's resolution over the
  // design's, capped where the window would not stand whole in the work
  // area.
  window_->scale_by(toolkit::screen_scale(app_.screen_width(), app_.pixels_per_inch(), window_->client_width(),
                                          window_->client_height(), window_->frame_size(), window_->work_area()),
                    toolkit::kDesignScreenWidth);
  EnterHostFolder();
  TakeWindowFile(true);
  FindPanels(ScanRoots());
}

std::vector<std::string> TForm1::ScanRoots() {
  host_ = panelcfg::read_host_folders(fs_, known_folders_("."));
  return panelcfg::all_scan_roots(fs_, host_);
}

void TForm1::TakeWindowFile(bool with_title) {
  if (with_title) wintitle.clear();
  // Found whatever its letter case, as Windows finds it (TIVAK.CFG).
  winfile = panelcfg::path_in_any_case(fs_, panelcfg::kDefaultWindowFile);
  // The host's own window file is taken as it stands there, never through
  // a link; a file chosen with Change is read as chosen.
  host_winfile_ = winfile;
  const panelcfg::WindowFileTitle read = panelcfg::read_window_title(fs_, winfile, platform::Links::NotFollowed);
  if (!read.readable) {
    if (read.error == platform::kIsLink)
      app_.show_message(panelcfg::shown_in_window(winfile) + " is a link; name the file with Change");
    winfile.clear();
    // Said on the notice line, not in a box: a start without one is common
    // (a user who only removes windows), and Modify says it again.
    SetNotice(kNoWindowFileNotice);
  } else {
    winfilelabel->set_text(winfile);
    SetNotice(usual_notice_);
    if (!with_title) return;
    wintitle = read.title;
    // The box shows text: a title that is not UTF-8 is read as Windows-1252,
    // as the file was written on Windows. Setting a different text raises
    // the box's change event, which takes the title once more; an empty
    // title leaves the empty box alone.
    read_title_ = wintitle;
    read_title_shown_ = panelcfg::text_of(wintitle);
    if (!wintitle.empty()) wintitle_edit->set_text(read_title_shown_);
  }
}

void TForm1::showbtnClick(toolkit::Control&) {
  ClearList();
  // Outside a host, the user is asked for it. Where no window file is
  // chosen yet, the host's is taken as at a start, and its title too
  // unless the user has typed one.
  if (panelcfg::scan_roots(fs_).empty() && ChooseHostFolder()) {
    ShowFolderInCaption();
    if (winfile.empty()) TakeWindowFile(wintitle_edit->text().empty());
  }
  FindPanels(ScanRoots());
  modifybtn->set_enabled(false);
}

void TForm1::wintitle_editChange(toolkit::Control&) {
  if (ListBox1->count() > 0) ClearList();
  if (modifybtn->enabled()) modifybtn->set_enabled(false);
  // The box shows what was typed; the title in force is without blanks or
  // control codes at its ends, so the scan can find it again.
  wintitle = TitleOf(wintitle_edit->text());
  // A title typed, the notice line says again what it says at any start.
  if (!winfile.empty() && notice_ != usual_notice_) SetNotice(usual_notice_);
}

std::string TForm1::TitleOf(const std::string& box_text) const {
  if (!read_title_.empty() && box_text == read_title_shown_) return read_title_;
  return std::string(panelcfg::trim(box_text));
}

bool TForm1::EnterFolder(const std::string& folder) {
  const platform::ErrorCode error = platform::set_current_folder(folder);
  if (error != 0)
    app_.show_message("The folder " + panelcfg::shown_in_window(folder) + " cannot be opened: " + fs_.describe(error));
  return error == 0;
}

void TForm1::EnterHostFolder() {
  bool moved = host_folder_ && EnterFolder(*host_folder_);
  if (panelcfg::scan_roots(fs_).empty() && ChooseHostFolder()) moved = true;
  if (moved) ShowFolderInCaption();
}

bool TForm1::ChooseHostFolder() {
  while (const std::optional<std::string> chosen = app_.choose_folder(kChooseHostPrompt)) {
    const std::string before = platform::current_folder();
    if (!EnterFolder(*chosen)) continue;
    if (!panelcfg::scan_roots(fs_).empty()) return true;
    // Not a host: back where the program was, and the dialog again.
    platform::set_current_folder(before);
    app_.show_message(no_host_message(*chosen));
  }
  return false;
}

void TForm1::ShowFolderInCaption() {
  window_->set_caption(main_form_layout().caption + " - " + platform::current_folder());
}

void TForm1::ListBox1Click(toolkit::Control&) {
  modifybtn->set_caption(ListBox1->selected_count() < 2 ? "Modify Panel" : "Modify Panels");
  if (!wintitle.empty()) modifybtn->set_enabled(true);
  ShowCurrentAircraft();
}

void TForm1::SetNotice(const std::string& text) {
  notice_ = text;
  Label3->set_text(text);
}

void TForm1::ShowCurrentAircraft() {
  // The notice line tells who flies the current entry's panel, where that
  // is known; else it says what it said before.
  const int row = ListBox1->item_index();
  const std::string aircraft = row >= 0 && static_cast<std::size_t>(row) < entries_.size()
                                   ? panelcfg::aircraft_notice(entries_[static_cast<std::size_t>(row)])
                                   : std::string();
  Label3->set_text(aircraft.empty() ? notice_ : panelcfg::shown_in_window(aircraft));
}

std::vector<panelcfg::PanelChange> TForm1::SelectedChanges() const {
  std::vector<std::size_t> selected;
  for (int i = 0; i < ListBox1->count(); ++i) {
    if (ListBox1->selected(i)) selected.push_back(static_cast<std::size_t>(i));
  }
  return panelcfg::panel_changes(entries_, selected);
}

void TForm1::ShowOutcome(const panelcfg::PanelChange& change, const panelcfg::ChangeOutcome& outcome) {
  // The mark shows what the file holds, on every entry that shows it.
  for (const std::size_t row : change.shown_by) {
    panelcfg::ListEntry& entry = entries_[row];
    if (entry.installed == outcome.installed) continue;
    entry.installed = outcome.installed;
    if (std::find(change.chosen.begin(), change.chosen.end(), row) == change.chosen.end())
      ListBox1->set_item(static_cast<int>(row), panelcfg::list_line(entry, panelcfg::ShownIn::Window));
  }
  // The entries a change stands for are unselected once it is done,
  // whatever happened.
  for (const std::size_t row : change.chosen)
    ListBox1->set_item(static_cast<int>(row), panelcfg::list_line(entries_[row], panelcfg::ShownIn::Window));
}

void TForm1::modifybtnClick(toolkit::Control&) {
  // Each panel file once, also where several selected entries use it.
  const std::vector<panelcfg::PanelChange> changes = SelectedChanges();
  const int total = static_cast<int>(changes.size());
  // The marked entries whose window of the title is the panel's own, as the
  // scan found them: asked about once, before anything is read or changed.
  // Yes removes them too; No leaves them as they are. (A removal that finds
  // one the scan did not, the file changed since, fails with the reason.)
  panelcfg::ChangeOptions change;
  if (const std::vector<std::string> own = panelcfg::own_window_folders(entries_, changes); !own.empty()) {
    change.own_windows = app_.ask(own_windows_question(panelcfg::text_of(wintitle), own))
                             ? panelcfg::OwnWindows::Removed
                             : panelcfg::OwnWindows::Kept;
  }
  // Everything that reads a file is long work from here on. Cancel stops it
  // after the files in hand: the entries not reached keep their marks and
  // their selection.
  auto work = app_.begin_work({total, true});
  change.title = wintitle;
  change.window_file = winfile;
  change.window_file_title = WindowFileTitle();
  change.direction = panelcfg::ChangeDirection::ByMark;
  change.elevation = &elevation_;
  // What stopped runs left beside the listed panel files goes with this run,
  // which holds the host.
  for (panelcfg::ListEntry& entry : entries_) {
    if (entry.staging_left.empty()) continue;
    change.staging_left.push_back(entry.folder);
    entry.staging_left.clear();
  }
  // One run for the whole click: the temporary file is held from the first
  // rewrite to the last, and the window definition file read once. It is
  // let go before any message waits for the user.
  panelcfg::RewriteOptions options;
  options.host_window_file = host_winfile_;
  options.add_on_roots = host_.add_on_roots;
  options.journal = "Modify";  // so that Undo can take it back
  std::optional<panelcfg::RewriteRun> rewrites(std::in_place, fs_, options);
  ModifyMessage message;
  int done = 0;
  const panelcfg::ChangeRunEnd end = panelcfg::run_changes(
      *rewrites, entries_, changes, change,
      [&](const panelcfg::ChangeOutcome& outcome) {
        ShowOutcome(changes[outcome.change], outcome);
        message.add(outcome);
        ++done;
        work->report(modify_progress(done, total), done);
      },
      [&] { return work->cancelled(); });
  // The entries worked on are unselected, and none is current: the next
  // Down starts at the first, as after a scan.
  ListBox1->clear_current();
  ShowCurrentAircraft();
  rewrites.reset();
  ShowUndo();
  work.reset();
  // An install without a window file stopped the work at its change.
  if (end.no_window_file) app_.show_message(kNoWindowFileMessage);
  const std::string text = message.text();
  if (text.empty()) return;
  // Refused for lack of rights: the offer to start again as administrator,
  // once a run; the same box otherwise.
  if (!message.for_rights() || offered_restart_) {
    app_.show_message(text);
    return;
  }
  offered_restart_ = true;
  if (!app_.ask(text + "\n\n" + kRestartAsAdministratorQuestion)) return;
  // The new program works on the host from now on: this window goes.
  if (elevation_.restart_as_administrator(platform::current_folder())) {
    window_->close();
  } else {
    app_.show_message("Sembrix could not be started as administrator.");
  }
}

void TForm1::undobtnClick(toolkit::Control&) {
  // What goes back is named before anything is written: how many files,
  // and which run changed them.
  panelcfg::JournalRun run;
  bool found = false;
  {
    const auto work = app_.begin_work({0, false});
    std::unique_ptr<platform::Folder> here;
    found = fs_.open_folder(".", here) == 0 && panelcfg::newest_run_to_undo(fs_, *here, run);
    undobtn->set_enabled(found);
  }
  if (!found) {
    app_.show_message(kNothingToUndoMessage);
    return;
  }
  if (!app_.ask(undo_question(run))) return;
  panelcfg::RewriteOptions options;
  options.add_on_roots = host_.add_on_roots;
  std::vector<panelcfg::UndoOutcome> outcomes;
  std::string failure;
  std::vector<LeftAsItIs> left;
  {
    const auto work = app_.begin_work({0, false});
    failure = panelcfg::undo_last_run(fs_, options, run, outcomes);
    // The marks follow the files: each file put back shows what it holds now.
    for (const panelcfg::UndoOutcome& outcome : outcomes) {
      if (outcome.status == panelcfg::UndoOutcome::Status::PutBack) {
        ShowMark(
            outcome.folder,
            !wintitle.empty() &&
                panelcfg::check_panel_below(fs_, outcome.folder, wintitle, {}, false, host_.add_on_roots).installed);
      } else if (outcome.status != panelcfg::UndoOutcome::Status::AsBefore) {
        left.push_back({outcome.folder, outcome.reason});
      }
    }
    ShowUndo();
  }
  if (!failure.empty()) {
    app_.show_message("Nothing was undone: " + panelcfg::shown_name(failure));
  } else if (!left.empty() || run.unreadable > 0) {
    app_.show_message(undo_left_message(left, run.unreadable));
  }
}

void TForm1::ShowMark(const std::string& panel_folder, bool installed) {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].panel_folder() != panel_folder || entries_[i].installed == installed) continue;
    entries_[i].installed = installed;
    ListBox1->set_item(static_cast<int>(i), panelcfg::list_entry_text(entries_[i]));
  }
}

void TForm1::ShowUndo() {
  panelcfg::JournalRun run;
  std::unique_ptr<platform::Folder> here;
  undobtn->set_enabled(fs_.open_folder(".", here) == 0 && panelcfg::newest_run_to_undo(fs_, *here, run));
}

void TForm1::ListBox1DblClick(toolkit::Control&) {
  const int row = ListBox1->item_index();
  // A row out of the list's bounds is the list's error, told as the list
  // tells it.
  ListBox1->item(row);
  StartEditor(panelcfg::existing_panel_file(fs_, entries_.at(static_cast<std::size_t>(row)).folder));
}

std::string type_title_notice(const std::string& title) {
  return "type its title, '" + title + "', in the title box to mark the panels";
}

void TForm1::changebtnClick(toolkit::Control&) {
  if (!OpenDialog1->execute()) return;
  winfile = OpenDialog1->file_name();
  winfilelabel->set_text(winfile);
  // The title is read only at a start: with the box empty, the notice line
  // names the chosen file's title for the user to type.
  const std::string title(panelcfg::trim(panelcfg::read_window_title(fs_, winfile).title));
  SetNotice(wintitle_edit->text().empty() && !title.empty() ? type_title_notice(panelcfg::text_of(title))
                                                            : usual_notice_);
}

void TForm1::wineditbtnClick(toolkit::Control&) { StartEditor(winfile); }

void TForm1::createbtnClick(toolkit::Control&) { StartEditor(""); }

void TForm1::StartEditor(const std::string& path) {
  if (!editor_.start(path)) app_.show_message(no_editor_message());
}

void TForm1::ClearList() {
  ListBox1->clear();
  entries_.clear();
  Label3->set_text(notice_);
}

void TForm1::FindPanels(const std::vector<std::string>& roots) {
  int found = 0;
  std::string unreadable, without_panel, not_read;
  {
    const auto work = app_.begin_work({0, false});
    // The marked panels' windows are read far enough to tell the panels'
    // own, which Modify asks about without reading them again.
    const std::string window_file_title = WindowFileTitle();
    panelcfg::FleetOptions fleet;
    fleet.files = panelcfg::config_files_of(host_.host.kind);
    fleet.notice = [&](const panelcfg::FleetNotice& notice) {
      std::string& lines = notice.kind == panelcfg::FleetNoticeKind::NotRead ? not_read : without_panel;
      lines += "\n" + panelcfg::shown_in_window(notice.folder) + ": " + panelcfg::shown_in_window(notice.text);
    };
    panelcfg::list_panels(
        fs_, roots, host_.add_on_roots, wintitle,
        [&](panelcfg::ListEntry entry) {
          ListBox1->append(panelcfg::list_line(entry, panelcfg::ShownIn::Window));
          entries_.push_back(std::move(entry));
          ++found;
          work->report(scan_progress(found), found);
        },
        [&](const std::string& folder, const std::string& reason) {
          unreadable += "\n" + panelcfg::shown_in_window(folder) + ": " + reason;
        },
        window_file_title, fleet);
    // A panel that alias panels use is flown by their aircraft too.
    for (const std::size_t row : panelcfg::share_aircraft(entries_))
      ListBox1->set_item(static_cast<int>(row), panelcfg::list_line(entries_[row], panelcfg::ShownIn::Window));
    // And whether the host's journal holds a change to undo.
    ShowUndo();
  }
  // Every folder the scan could not read, what of the host's settings could
  // not be read, and the aircraft that fly without a panel, in one message
  // once it is over.
  std::string text;
  if (!unreadable.empty()) text = "These folders could not be read:" + unreadable;
  if (!host_.reasons.empty()) {
    text += std::string(text.empty() ? "" : "\n\n") + "These settings of the host could not be read:";
    for (const std::string& reason : host_.reasons) text += "\n" + panelcfg::shown_in_window(reason);
  }
  if (!without_panel.empty()) {
    text += std::string(text.empty() ? "" : "\n\n") +
            "These aircraft name a panel folder that their aircraft folder does not hold:" + without_panel;
  }
  if (!not_read.empty()) {
    text +=
        std::string(text.empty() ? "" : "\n\n") +
        "These aircraft configurations were not read, so every panel of their aircraft is listed as used:" + not_read;
  }
  if (!text.empty()) app_.show_message(text);
}

std::string TForm1::WindowFileTitle() {
  return winfile.empty() ? std::string() : panelcfg::read_window_title(fs_, winfile).title;
}

}  // namespace sembrix::app
