// The panel configuration engine, as the command line and the window use
// it: the scan roots and the folder scan with its window probe, folders
// named by a user, installing and removing the window (one at a time or in
// a run, for real or as a preview), a run of panel changes as the user
// hears it (change_run.h), and the window definition file. None of
// it throws for a file error or shows anything; the rewrites say what
// happened. A title in a file's bytes becomes text to show through text_encodings.h;
// a name is printed through shown_text.h.
// The other headers of this folder are its parts.
#pragma once

#include "panelcfg/host/add_on_roots.h"
#include "panelcfg/scan/alias.h"
#include "panelcfg/change_run.h"
#include "panelcfg/empty_list.h"
#include "panelcfg/format/file_names.h"
#include "panelcfg/host/host.h"
#include "panelcfg/rewrite/install.h"
#include "panelcfg/rewrite/journal.h"
#include "panelcfg/list_entry.h"
#include "panelcfg/named_folder.h"
#include "panelcfg/format/names.h"
#include "panelcfg/rewrite/preview.h"
#include "panelcfg/rewrite/remove.h"
#include "panelcfg/rewrite/rewrite.h"
#include "panelcfg/rewrite/rewrite_run.h"
#include "panelcfg/format/rules.h"
#include "panelcfg/scan/scan.h"
#include "panelcfg/files/scan_root.h"
#include "panelcfg/format/shown_text.h"
#include "panelcfg/format/text_encodings.h"
#include "panelcfg/host/window_file.h"
#include "panelcfg/host/window_ident.h"
