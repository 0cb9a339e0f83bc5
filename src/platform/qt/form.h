#pragma once

#include <QWidget>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/form.h"

class QMenuBar;
class QPushButton;

namespace platform {

class QtControl;

// A top-level window built from its description: an optional menu bar above a client
// area in which every control keeps the place and size it was given.
class QtForm : public QWidget, public Form {
 public:
  explicit QtForm(const FormDesign& design);
  ~QtForm() override;

  Control& control(std::string_view name) override;
  ListBox& listBox(std::string_view name) override;
  ProgressBar& progressBar(std::string_view name) override;
  void onMenuCommand(EventHandler handler) override;
  void onCloseRequest(CloseRequestHandler handler) override;
  void show() override;
  void unload() override;

  QWidget* widget(std::string_view name) const;
  // The area below the menu bar, in the window's own coordinates, where the controls sit.
  QRect clientRect() const;
  QMenuBar* menuBar() const { return menuBar_; }
  std::string nameOf(const QWidget* widget) const;

 protected:
  void adoptCode(std::unique_ptr<FormCode> code) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void applyWindowStyle(const FormDesign& design);
  void addMenuCommand(const MenuCommand& menu);
  void addControl(const ControlDesign& design);
  void setTabOrder(const FormDesign& design);
  void nameByLabels(const FormDesign& design);
  void placeClient();
  void forget();
  void showDefaultButtonFor(QWidget* focused);

  int clientTop_ = 0;  // the client area's top as the controls were last placed
  QMenuBar* menuBar_ = nullptr;
  QPushButton* defaultButton_ = nullptr;
  EventHandler menuHandler_;
  CloseRequestHandler closeRequestHandler_;
  bool unloading_ = false;
  std::map<std::string, std::unique_ptr<QtControl>, std::less<>> controls_;
  std::vector<QWidget*> tabOrder_;
  std::unique_ptr<FormCode> code_;
};

}  // namespace platform
