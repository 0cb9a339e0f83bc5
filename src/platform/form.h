#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/form_design.h"

namespace platform {

using EventHandler = std::function<void()>;
// Answers whether the window may close.
using CloseRequestHandler = std::function<bool()>;

class Control {
 public:
  virtual ~Control() = default;
  virtual std::u16string text() const = 0;
  // A label's new text is announced to assistive tools as a change of the label's name.
  virtual void setText(std::u16string_view text) = 0;
  virtual void setFocus() = 0;
  // A hidden control takes no room in the tab order and no clicks.
  virtual void setVisible(bool visible) = 0;
  virtual void onClick(EventHandler handler) = 0;
};

// A single-selection list box. A click is a change of the selected entry, by mouse or
// keyboard; a double-click on an entry comes after the click on it.
class ListBox {
 public:
  virtual ~ListBox() = default;
  virtual int count() const = 0;
  virtual std::u16string item(int index) const = 0;
  // Every entry, first to last; on a long list far quicker than item() for each.
  virtual void forEachItem(const std::function<void(std::u16string_view)>& visit) const {
    for (int index = 0; index < count(); ++index) visit(item(index));
  }
  virtual void addItem(std::u16string text) = 0;
  virtual void addItems(std::vector<std::u16string> texts) = 0;
  // Removing an entry leaves no entry selected.
  virtual void removeItem(int index) = 0;
  virtual int selectedIndex() const = 0;  // -1 when none is selected
  virtual void onClick(EventHandler handler) = 0;
  virtual void onDoubleClick(EventHandler handler) = 0;
};

// A bar that fills as work is done.
class ProgressBar {
 public:
  virtual ~ProgressBar() = default;
  // A maximum of 0 makes the bar move without an end, for work of a size not yet known.
  virtual void setProgress(int value, int maximum) = 0;
};

// The code behind a window: its own state and event handlers. The form owns it, so it
// lives exactly as long as the window stays loaded.
class FormCode {
 public:
  virtual ~FormCode() = default;
};

class Form {
 public:
  virtual ~Form() = default;
  virtual Control& control(std::string_view name) = 0;
  virtual ListBox& listBox(std::string_view name) = 0;
  virtual ProgressBar& progressBar(std::string_view name) = 0;
  virtual void onMenuCommand(EventHandler handler) = 0;
  // Asked when the user closes the window; unload() closes it without asking.
  virtual void onCloseRequest(CloseRequestHandler handler) = 0;
  virtual void show() = 0;
  // Closes the window and frees it and its code once the current event is handled.
  virtual void unload() = 0;

  template <class Code>
  Code& adopt(std::unique_ptr<Code> code) {
    Code& adopted = *code;
    adoptCode(std::move(code));
    return adopted;
  }

 protected:
  virtual void adoptCode(std::unique_ptr<FormCode> code) = 0;
};

// The form is owned by the platform until it is unloaded, by unload() or by the user
// closing it. The application ends when the last loaded form goes.
Form& LoadForm(const FormDesign& design);

std::vector<Form*> LoadedForms();

}  // namespace platform
