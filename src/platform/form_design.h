#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

// Positions and sizes are in twips, 1/1440 inch: 15 twips make one pixel at 96 dpi.
struct TwipsRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

struct FontChoice {
  std::u16string face;
  double points = 0;
};

// A progress bar takes no focus; its design text is the name that assistive tools read.
enum class ControlKind { Label, TextBox, CommandButton, ListBox, ProgressBar };

struct ControlDesign {
  std::string name;
  ControlKind kind = ControlKind::Label;
  std::u16string text;  // "&" marks the access key of a button
  TwipsRect rect;
  int tabIndex = 0;
  bool enabled = true;
  bool visible = true;
  bool isDefault = false;          // Enter anywhere but on another button clicks it
  std::optional<FontChoice> font;  // none: the form's font
  // A label that breaks its text into lines at word breaks within its designed width, and
  // grows downwards to hold them all.
  bool wraps = false;
};

enum class FormBorder {
  FixedToolWindow,  // thin caption, no system menu or size buttons, not in the taskbar
  Sizable,          // ordinary window with minimize, maximize and close, in the taskbar
};

// A menu bar holding one top-level command without a submenu.
struct MenuCommand {
  std::string name;
  std::u16string caption;
};

// A label and the control it names for assistive tools, as the designer paired them.
struct LabelFor {
  std::string label;
  std::string control;
};

// A window as its designer lays it out. Labels always size themselves to their text.
struct FormDesign {
  std::u16string caption;
  int clientWidth = 0;
  int clientHeight = 0;
  FormBorder border = FormBorder::Sizable;
  std::optional<FontChoice> font;  // none: the toolkit's default font
  std::optional<MenuCommand> menuCommand;
  std::vector<ControlDesign> controls;
  // Buttons are named by their captions and labels by their texts; a text box or list box
  // carries the text of its label as its name.
  std::vector<LabelFor> labels;
};

}  // namespace platform
