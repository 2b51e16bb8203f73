#include "app/form_layout.h"

namespace sembrix::app {

using toolkit::ControlKind;
using toolkit::EventKind;
using toolkit::FontFallback;
using toolkit::FontSpec;

namespace {

const FontSpec kWindowFont{"MS Sans Serif", FontFallback::SansSerif, 10};
const FontSpec kListFont{"Courier New", FontFallback::FixedPitch, 10};
const FontSpec kNoticeFont{"MS Sans Serif", FontFallback::SansSerif, 8};

toolkit::FormSpec make_layout() {
  toolkit::FormSpec form;
  form.name = "Form1";
  form.caption = "Sembrix";
  form.left = 166;
  form.top = 151;
  form.client_width = 620;
  form.client_height = 331;
  form.font = kWindowFont;
  form.events = {{EventKind::Create, "FormCreate"}};

  // kind, name, parent, left, top, width, height, text, font, enabled,
  // auto width, button-face background, tab order, events, path ellipsis
  form.controls = {
      {ControlKind::Label, "Label2", "", 16, 16, 80, 16, "Window Title:", {}, true, true, false, -1, {}},
      {ControlKind::EditBox, "wintitle_edit", "", 136, 16, 273, 24, "", {}, true, false, false, 1,
       {{EventKind::Change, "wintitle_editChange"}}},
      {ControlKind::Button, "showbtn", "", 488, 16, 121, 25, "Show Panels", {}, true, false, false, 2,
       {{EventKind::Click, "showbtnClick"}}},
      {ControlKind::Label, "Label1", "", 16, 48, 79, 16, "Window File :", {}, true, true, false, -1, {}},
      {ControlKind::Label, "winfilelabel", "", 136, 48, 3, 16, "", {}, true, true, true, -1, {}, true},
      {ControlKind::ListBox, "ListBox1", "", 16, 80, 449, 225, "", kListFont, true, false, false, 0,
       {{EventKind::Click, "ListBox1Click"}, {EventKind::DoubleClick, "ListBox1DblClick"}}},
      {ControlKind::GroupBox, "GroupBox1", "", 488, 96, 121, 105, "Window File", {}, true, false, false, 3, {}},
      {ControlKind::Button, "changebtn", "GroupBox1", 24, 24, 75, 25, "Change", {}, true, false, false, 0,
       {{EventKind::Click, "changebtnClick"}}},
      {ControlKind::Button, "wineditbtn", "GroupBox1", 24, 64, 75, 25, "Edit", {}, true, false, false, 1,
       {{EventKind::Click, "wineditbtnClick"}}},
      {ControlKind::Button, "createbtn", "", 488, 232, 121, 25, "Create File", {}, true, false, false, 4,
       {{EventKind::Click, "createbtnClick"}}},
      {ControlKind::Button, "modifybtn", "", 488, 280, 121, 25, "Modify Panels", {}, false, false, false, 5,
       {{EventKind::Click, "modifybtnClick"}}},
      {ControlKind::Label, "Label3", "", 16, 312, 184, 13, "Double-click an entry to edit its panel file.",
       kNoticeFont, true, true, false, -1, {}},
      {ControlKind::OpenDialog, "OpenDialog1", "", 0, 0, 0, 0, "", {}, true, false, false, -1, {}},
  };
  return form;
}

}  // namespace

const toolkit::FormSpec& main_form_layout() {
  static const toolkit::FormSpec layout = make_layout();
  return layout;
}

}  // namespace sembrix::app
