#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/form.h"

namespace platform {

class Win32Control;

// A top-level window built from its description: an optional menu bar above a client area
// in which every control keeps the place and size it was given. The window keeps a dialog's
// keyboard rules (Tab order, Enter to the default button, access keys) through the message
// loop's IsDialogMessage, answering what that asks of a dialog.
class Win32Form : public Form {
 public:
  explicit Win32Form(const FormDesign& design);
  ~Win32Form() override;
  Win32Form(const Win32Form&) = delete;
  Win32Form& operator=(const Win32Form&) = delete;

  Control& control(std::string_view name) override;
  ListBox& listBox(std::string_view name) override;
  ProgressBar& progressBar(std::string_view name) override;
  void onMenuCommand(EventHandler handler) override;
  void onCloseRequest(CloseRequestHandler handler) override;
  void show() override;
  void unload() override;

  HWND handle() const { return window_; }
  HWND controlHandle(std::string_view name) const;
  std::string nameOf(HWND control) const;
  // The control that has the focus, or had it last while the window was active.
  HWND focusedControl() const;
  // The point size each control's font was chosen with; GDI keeps only whole pixels.
  double fontPoints(std::string_view name) const;

  static Win32Form* FromHandle(HWND window);

 protected:
  void adoptCode(std::unique_ptr<FormCode> code) override;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT onMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void createWindow(const FormDesign& design);
  void addControl(const ControlDesign& design, int id, HFONT formFont, double formPoints);
  void fitClientArea(int width, int height);
  void nameByLabels(const FormDesign& design);
  void command(int id, int code, HWND control);
  void focusNext(WPARAM wParam, LPARAM lParam);
  void showDefaultButtonFor(HWND focused);
  Win32Control* controlById(int id) const;

  HWND window_ = nullptr;
  HFONT designFont_ = nullptr;  // the fonts this window made, freed with it
  std::vector<HFONT> controlFonts_;
  HWND defaultButton_ = nullptr;
  HWND lastFocused_ = nullptr;
  EventHandler menuHandler_;
  CloseRequestHandler closeRequestHandler_;
  std::map<std::string, std::unique_ptr<Win32Control>, std::less<>> controls_;
  std::unique_ptr<FormCode> code_;
  bool unloading_ = false;
};

// Whether any form still has a window, loaded or waiting to be destroyed.
bool AnyFormAlive();

}  // namespace platform
