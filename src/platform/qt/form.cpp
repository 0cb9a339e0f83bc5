#include "platform/qt/form.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <algorithm>
#include <limits>

#include "platform/control_lookup.h"
#include "platform/label_fit.h"
#include "platform/qt/command_button.h"
#include "platform/qt/form_accessible.h"
#include "platform/qt/list_view.h"
#include "platform/qt/progress_bar.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/twips.h"
#include "platform/tab_order.h"

namespace platform {

namespace {

std::vector<QtForm*>& Loaded() {
  static std::vector<QtForm*> forms;
  return forms;
}

QFont FontFor(const FontChoice& choice) {
  QFont font(ToQString(choice.face));
  font.setPointSizeF(choice.points);
  font.setWeight(QFont::Normal);
  font.setItalic(false);
  font.setUnderline(false);
  font.setStrikeOut(false);
  return font;
}

void FitLabelToText(QLabel& label) {
  const LabelSize size =
      FittedLabelSize(label.wordWrap(), label.width(),
                      {[&label] {
                         // What adjustSize() would give a child widget without a layout of its own.
                         label.ensurePolished();
                         const QSize hint = label.sizeHint();
                         return LabelSize{hint.width(), hint.height()};
                       },
                       [&label](int width) { return label.heightForWidth(width); }});
  label.resize(size.width, size.height);
}

QRect PixelsFor(const TwipsRect& rect) {
  return {TwipsToPixels(rect.left), TwipsToPixels(rect.top), TwipsToPixels(rect.width),
          TwipsToPixels(rect.height)};
}

}  // namespace

// One control of a form, seen through the toolkit-free interface.
class QtControl : public Control {
 public:
  QtControl(ControlKind kind, QWidget* widget) : kind_(kind), widget_(widget) {}

  std::u16string text() const override {
    switch (kind_) {
      case ControlKind::Label:
        return FromQString(static_cast<QLabel*>(widget_)->text());
      case ControlKind::TextBox:
        return FromQString(static_cast<QLineEdit*>(widget_)->text());
      case ControlKind::CommandButton:
        return FromQString(static_cast<QPushButton*>(widget_)->text());
      case ControlKind::ListBox: {
        auto* list = static_cast<EntryListView*>(widget_);
        return list->item(list->selectedIndex());
      }
      case ControlKind::ProgressBar:
        return FromQString(widget_->accessibleName());
    }
    return {};
  }

  void setText(std::u16string_view text) override {
    switch (kind_) {
      case ControlKind::Label: {
        auto* label = static_cast<QLabel*>(widget_);
        label->setText(ToQString(text));
        FitLabelToText(*label);
        AnnounceNewText(*label);
        break;
      }
      case ControlKind::TextBox:
        static_cast<QLineEdit*>(widget_)->setText(ToQString(text));
        break;
      case ControlKind::CommandButton:
        static_cast<QPushButton*>(widget_)->setText(ToQString(text));
        break;
      case ControlKind::ListBox:
        break;  // a list box's text is its selected entry
      case ControlKind::ProgressBar:
        widget_->setAccessibleName(ToQString(text));
        break;
    }
  }

  void setFocus() override { widget_->setFocus(Qt::OtherFocusReason); }

  // The toolkit passes a hidden widget's focus on to the next in the tab order, and leaves
  // hidden widgets out of the tab order and their access keys unanswered.
  void setVisible(bool visible) override { widget_->setVisible(visible); }

  void onClick(EventHandler handler) override {
    if (kind_ == ControlKind::ListBox) {
      static_cast<EntryListView*>(widget_)->onClick(std::move(handler));
      return;
    }
    if (kind_ != ControlKind::CommandButton) return;
    QObject::connect(static_cast<QPushButton*>(widget_), &QPushButton::clicked, widget_,
                     [handler = std::move(handler)] { handler(); });
  }

  ControlKind kind() const { return kind_; }
  QWidget* widget() const { return widget_; }

 private:
  ControlKind kind_;
  QWidget* widget_;
};

QtForm::QtForm(const FormDesign& design) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(ToQString(design.caption));
  if (design.font) setFont(FontFor(*design.font));
  if (design.menuCommand) addMenuCommand(*design.menuCommand);
  for (const ControlDesign& control : design.controls) addControl(control);
  setTabOrder(design);
  nameByLabels(design);
  applyWindowStyle(design);
  if (defaultButton_) {
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { showDefaultButtonFor(now); });
  }
  Loaded().push_back(this);
}

QtForm::~QtForm() {
  code_.reset();  // the code may still reach controls while it goes
  forget();
}

// The form stops counting as loaded as soon as it closes, though the toolkit frees it
// only after the current event.
void QtForm::forget() {
  auto& loaded = Loaded();
  auto found = std::find(loaded.begin(), loaded.end(), this);
  if (found == loaded.end()) return;
  loaded.erase(found);
  if (loaded.empty()) QCoreApplication::quit();
}

void QtForm::closeEvent(QCloseEvent* event) {
  if (!unloading_ && closeRequestHandler_ && !closeRequestHandler_()) {
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
  if (event->isAccepted()) forget();
}

void QtForm::applyWindowStyle(const FormDesign& design) {
  const int menuHeight = menuBar_ ? menuBar_->sizeHint().height() : 0;
  const QSize size(TwipsToPixels(design.clientWidth),
                   TwipsToPixels(design.clientHeight) + menuHeight);
  if (design.border == FormBorder::FixedToolWindow) {
    // A tool window is left out of the taskbar; without the system-menu and button hints
    // its caption carries no close, minimize or maximize button.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(size);
  } else {
    setWindowFlags(Qt::Window);
    resize(size);
  }
}

void QtForm::addMenuCommand(const MenuCommand& menu) {
  menuBar_ = new QMenuBar(this);
  // The command belongs to this window, not to a desktop-wide menu bar.
  menuBar_->setNativeMenuBar(false);
  QAction* command = menuBar_->addAction(ToQString(menu.caption));
  command->setObjectName(QString::fromStdString(menu.name));
  connect(command, &QAction::triggered, this, [this] {
    if (menuHandler_) menuHandler_();
  });
}

void QtForm::addControl(const ControlDesign& design) {
  QWidget* widget = nullptr;
  switch (design.kind) {
    case ControlKind::Label: {
      auto* label = new QLabel(ToQString(design.text), this);
      label->setTextFormat(Qt::PlainText);
      label->setWordWrap(design.wraps);
      widget = label;
      break;
    }
    case ControlKind::TextBox: {
      auto* box = new QLineEdit(ToQString(design.text), this);
      box->setMaxLength(std::numeric_limits<int>::max());
      widget = box;
      break;
    }
    case ControlKind::CommandButton: {
      auto* button = new CommandButton(ToQString(design.text), this);
      // Outside a dialog, Enter on a focused button clicks it only when it is auto-default.
      button->setAutoDefault(true);
      button->setDefault(design.isDefault);
      if (design.isDefault) defaultButton_ = button;
      widget = button;
      break;
    }
    case ControlKind::ListBox:
      widget = new EntryListView(this);
      break;
    case ControlKind::ProgressBar:
      widget = new QtProgressBar(this);
      widget->setAccessibleName(ToQString(design.text));
      break;
  }
  widget->setObjectName(QString::fromStdString(design.name));
  if (design.font) widget->setFont(FontFor(*design.font));
  widget->setGeometry(PixelsFor(design.rect));
  if (design.kind == ControlKind::Label) FitLabelToText(*static_cast<QLabel*>(widget));
  widget->setEnabled(design.enabled);
  widget->setHidden(!design.visible);
  controls_.emplace(design.name, std::make_unique<QtControl>(design.kind, widget));
}

void QtForm::setTabOrder(const FormDesign& design) {
  for (const ControlDesign* control : InTabOrder(design)) {
    if (control->kind == ControlKind::Label || control->kind == ControlKind::ProgressBar) {
      continue;
    }
    tabOrder_.push_back(widget(control->name));
  }
  for (size_t i = 1; i < tabOrder_.size(); ++i)
    QWidget::setTabOrder(tabOrder_[i - 1], tabOrder_[i]);
}

// Assistive tools read a box by its name, which the toolkit cannot take from a label on its
// own. A button keeps no name of its own: the toolkit names it by its current caption without
// the access key's "&", so the name follows a caption that changes.
void QtForm::nameByLabels(const FormDesign& design) {
  for (const LabelFor& pair : design.labels) {
    QWidget* named = widget(pair.control);
    auto* label = qobject_cast<QLabel*>(widget(pair.label));
    if (!named || !label) ThrowNoSuchControl("label pair", pair.label);
    named->setAccessibleName(label->text());
  }
}

Control& QtForm::control(std::string_view name) {
  return FoundOrThrow(FindControl(controls_, name), "control", name);
}

ListBox& QtForm::listBox(std::string_view name) {
  return FoundOrThrow(dynamic_cast<EntryListView*>(widget(name)), "list box", name);
}

ProgressBar& QtForm::progressBar(std::string_view name) {
  return FoundOrThrow(dynamic_cast<QtProgressBar*>(widget(name)), "progress bar", name);
}

QWidget* QtForm::widget(std::string_view name) const {
  QtControl* found = FindControl(controls_, name);
  return found ? found->widget() : nullptr;
}

std::string QtForm::nameOf(const QWidget* widget) const {
  for (const auto& [name, control] : controls_) {
    if (control->widget() == widget) return name;
  }
  return {};
}

void QtForm::onMenuCommand(EventHandler handler) { menuHandler_ = std::move(handler); }

void QtForm::show() {
  QWidget::show();
  activateWindow();
  auto first = std::find_if(tabOrder_.begin(), tabOrder_.end(), [](QWidget* widget) {
    return widget->isVisible() && widget->isEnabled() && widget->focusPolicy() != Qt::NoFocus;
  });
  if (first != tabOrder_.end()) (*first)->setFocus(Qt::OtherFocusReason);
}

void QtForm::onCloseRequest(CloseRequestHandler handler) {
  closeRequestHandler_ = std::move(handler);
}

void QtForm::unload() {
  unloading_ = true;
  close();
}

void QtForm::adoptCode(std::unique_ptr<FormCode> code) { code_ = std::move(code); }

void QtForm::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && defaultButton_ && defaultButton_->isEnabled()) {
    defaultButton_->click();
    return;
  }
  QWidget::keyPressEvent(event);
}

// Outside a dialog the toolkit drops the default look once the default button loses focus.
// As on Windows, the focused button looks default; with the focus elsewhere, the default does.
void QtForm::showDefaultButtonFor(QWidget* focused) {
  if (!focused || focused->window() != this) return;
  auto* focusedButton = qobject_cast<QPushButton*>(focused);
  defaultButton_->setDefault(!focusedButton || focusedButton == defaultButton_);
}

void QtForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeClient();
}

// The controls sit on the window itself, not on a widget of their own below the menu bar:
// assistive tools would report such a widget as a nameless part between the window and its
// controls. So the controls move with the menu bar's foot.
void QtForm::placeClient() {
  if (!menuBar_) return;
  int top = menuBar_->heightForWidth(width());
  if (top <= 0) top = menuBar_->sizeHint().height();
  menuBar_->setGeometry(0, 0, width(), top);
  if (top == clientTop_) return;
  for (const auto& [name, control] : controls_)
    control->widget()->move(control->widget()->pos() + QPoint(0, top - clientTop_));
  clientTop_ = top;
}

QRect QtForm::clientRect() const { return {0, clientTop_, width(), height() - clientTop_}; }

Form& LoadForm(const FormDesign& design) { return *new QtForm(design); }

std::vector<Form*> LoadedForms() { return {Loaded().begin(), Loaded().end()}; }

}  // namespace platform
