#include "platform/qt/form_accessible.h"

#include <QAccessibleWidget>
#include <QLabel>

#include "platform/qt/form.h"

namespace platform {

namespace {

std::function<void(const QString&)>& Listener() {
  static std::function<void(const QString&)> listener;
  return listener;
}

}  // namespace

QAccessibleInterface* AccessibleForm(const QString& /*className*/, QObject* object) {
  auto* form = dynamic_cast<QtForm*>(object);
  if (!form) return nullptr;
  // A window's accessible name is its title.
  return new QAccessibleWidget(form, QAccessible::Window);
}

// A name change, which AT-SPI passes on as the label's accessible-name change. The label sends
// one itself only while no accessible name of its own is set, so it is sent here whatever the
// label carries; a screen reader ignores a second one of the same name. Orca speaks it when the
// user is on the label: Qt before 6.8 has no announcement that is spoken wherever the focus is.
void AnnounceNewText(QLabel& label) {
  QAccessibleEvent event(&label, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&event);
  if (Listener() && label.isVisible()) Listener()(label.text());
}

void ListenToAnnouncements(std::function<void(const QString&)> listener) {
  Listener() = std::move(listener);
}

}  // namespace platform
