#pragma once

#include <windows.h>

#include "platform/form.h"

namespace platform {

// A single-selection list box (LISTBOX with LBS_NOTIFY). The list box reports a selection
// change by mouse or keyboard, and every mouse click on an entry, as LBN_SELCHANGE: that
// is the click. A double-click reports LBN_DBLCLK after the click of its first press.
class Win32ListBox : public ListBox {
 public:
  explicit Win32ListBox(HWND window) : window_(window) {}

  int count() const override;
  std::u16string item(int index) const override;
  void addItem(std::u16string text) override;
  void addItems(std::vector<std::u16string> texts) override;
  void removeItem(int index) override;
  int selectedIndex() const override;
  void onClick(EventHandler handler) override;
  void onDoubleClick(EventHandler handler) override;

  // A notification (HIWORD of WM_COMMAND) the list box sent its window.
  void notify(int code) const;

 private:
  HWND window_;
  EventHandler clickHandler_;
  EventHandler doubleClickHandler_;
};

}  // namespace platform
