#include "platform/qt/form_accessible.h"

#include <QAccessibleWidget>

#include "platform/qt/form.h"

namespace platform {

QAccessibleInterface* AccessibleForm(const QString& /*className*/, QObject* object) {
  auto* form = dynamic_cast<QtForm*>(object);
  if (!form) return nullptr;
  // A window's accessible name is its title.
  return new QAccessibleWidget(form, QAccessible::Window);
}

}  // namespace platform
