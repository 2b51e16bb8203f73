// The main window: its controls, the window title and window definition
// file in force, and the handlers of the user's commands.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "panelcfg/panelcfg.h"
#include "platform/editor/editor_launcher.h"
#include "platform/fs/file_system.h"
#include "platform/known_folders/known_folders.h"
#include "platform/process/elevation.h"
#include "platform/toolkit/toolkit.h"

namespace sembrix::app {

class TForm1 {
 public:
  // Creates the window from its stored layout; FormCreate runs before this
  // returns. `host_folder`, where given, is the host's main folder that the
  // program works in (the command line's argument).
  // `elevation` starts the program again as administrator where the files
  // are refused for lack of rights. `known_folders` gives the Windows
  // folders the host reads its settings from (the system's own; tests give
  // folders of their making).
  using KnownFoldersOf = std::function<platform::KnownFolders(const std::string& host_folder)>;
  TForm1(toolkit::Application& app, platform::FileSystem& fs, platform::EditorLauncher& editor,
         std::optional<std::string> host_folder = std::nullopt,
         platform::Elevation& elevation = platform::native_elevation(),
         KnownFoldersOf known_folders = platform::known_folders);

  toolkit::Form& form() { return *window_; }

  // The controls, owned by the form.
  toolkit::ListBox* ListBox1 = nullptr;
  toolkit::Label* Label1 = nullptr;
  toolkit::Label* Label2 = nullptr;
  toolkit::EditBox* wintitle_edit = nullptr;
  toolkit::Label* winfilelabel = nullptr;
  toolkit::Button* showbtn = nullptr;
  toolkit::GroupBox* GroupBox1 = nullptr;
  toolkit::Button* changebtn = nullptr;
  toolkit::Button* wineditbtn = nullptr;
  toolkit::Button* createbtn = nullptr;
  toolkit::Button* modifybtn = nullptr;
  toolkit::Button* undobtn = nullptr;
  toolkit::OpenDialog* OpenDialog1 = nullptr;
  toolkit::Label* Label3 = nullptr;

  void FormCreate(toolkit::Control& Sender);
  void showbtnClick(toolkit::Control& Sender);
  void wintitle_editChange(toolkit::Control& Sender);
  void ListBox1Click(toolkit::Control& Sender);
  void modifybtnClick(toolkit::Control& Sender);
  void undobtnClick(toolkit::Control& Sender);
  void ListBox1DblClick(toolkit::Control& Sender);
  void changebtnClick(toolkit::Control& Sender);
  void wineditbtnClick(toolkit::Control& Sender);
  void createbtnClick(toolkit::Control& Sender);

 private:
  // Scans each of the host's scan roots in turn (ScanRoots).
  void FindPanels(const std::vector<std::string>& roots);
  // The host's own scan roots, then its add-on roots, read afresh from its
  // settings (kept in host_).
  std::vector<std::string> ScanRoots();
  // Empties the list and its entries.
  void ClearList();
  // The notice line's text, kept where it gives way to the aircraft of the
  // current entry (ShowCurrentAircraft).
  void SetNotice(const std::string& text);
  // The notice line tells who flies the current entry's panel; where
  // nothing is known of it, it says what it said before.
  void ShowCurrentAircraft();
  // The panel files that Modify changes for the selected entries, each once
  // (panelcfg::panel_changes).
  std::vector<panelcfg::PanelChange> SelectedChanges() const;
  // Gives every entry whose panel file is `panel_folder`'s the mark.
  void ShowMark(const std::string& panel_folder, bool installed);
  // Undo is enabled while the host's journal holds a run not yet undone.
  void ShowUndo();
  // Shows a change's outcome in the list: the mark on every entry that
  // shows its panel file, and its entries unselected.
  void ShowOutcome(const panelcfg::PanelChange& change, const panelcfg::ChangeOutcome& outcome);
  // The window definition file's title, where it can be read.
  std::string WindowFileTitle();
  // Starts the text editor on the path (empty: an empty document); says so
  // when no editor can be started.
  void StartEditor(const std::string& path);

  // Makes the host folder the current folder: the one given, and where the
  // current folder then holds no aircraft folder, the one the user chooses.
  // The caption names the folder the program moved to.
  void EnterHostFolder();
  // Asks for the host's main folder until the user chooses one that holds
  // a scan root, and makes it the current folder, or cancels: true when
  // the program moved. A choice that is no host is named in a message.
  bool ChooseHostFolder();
  // Makes the folder the current folder; a message says why it cannot be.
  bool EnterFolder(const std::string& folder);
  void ShowFolderInCaption();
  // Takes the default window file of the current folder and, `with_title`,
  // the title from its first line; without one, the notice line says so.
  void TakeWindowFile(bool with_title);
  // The title in force for the text in the title box.
  std::string TitleOf(const std::string& box_text) const;

  void bind_controls(toolkit::Form& form);
  toolkit::HandlerTable handlers();

  // The window title in force; empty means none.
  std::string wintitle;
  // The window definition file; empty means none.
  std::string winfile;
  // The list's entries, one for each of its lines, in their order: the
  // lines are their text (panelcfg::list_entry_text).
  std::vector<panelcfg::ListEntry> entries_;
  panelcfg::HostFolders host_;  // the host and its add-on roots, as the last scan read them
  std::string host_winfile_;    // the window file found in the host, read without following a link
  // The title as the window definition file holds it, and the text the
  // title box was given for it: while the box shows that text, the title
  // in force keeps the file's bytes, also where they are not UTF-8.
  std::string read_title_;
  std::string read_title_shown_;
  std::optional<std::string> host_folder_;
  // The notice line's text as the layout gives it, and the one the program
  // last gave it.
  std::string usual_notice_;
  std::string notice_;

  toolkit::Application& app_;
  platform::FileSystem& fs_;
  platform::EditorLauncher& editor_;
  platform::Elevation& elevation_;
  KnownFoldersOf known_folders_;
  // Whether the user was offered to start the program again as
  // administrator: once a run.
  bool offered_restart_ = false;
  std::unique_ptr<toolkit::Form> form_;
  toolkit::Form* window_ = nullptr;  // the form, already while it is being created
};

inline constexpr const char* kNoWindowFileMessage = "No window file to install !";
// The offer that follows the reason for a refusal for lack of rights
// (platform::kAdministratorReason), once a run.
inline constexpr const char* kRestartAsAdministratorQuestion = "Start Sembrix again as administrator, on this folder?";
// The notice line's text after a start without the default window file.
inline constexpr const char* kNoWindowFileNotice = "No tivak.cfg here: Change picks a window file";
// Undo, pressed when the journal holds nothing it can take back.
inline constexpr const char* kNothingToUndoMessage = "Nothing to undo: no change is kept in tivak.journal.";
// The notice line's text after Change where the title box is empty: nothing
// is marked and Modify stays off until a title is typed.
std::string type_title_notice(const std::string& title);
inline constexpr const char* kChooseHostPrompt =
    "Choose the host's main folder: the folder that holds aircraft or SimObjects.";

}  // namespace sembrix::app
