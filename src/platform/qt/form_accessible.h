#pragma once

#include <QAccessibleInterface>
#include <QString>

namespace platform {

// Hands assistive tools each form as a window named by its caption. The toolkit knows a
// form only as a plain widget, which it reports as a nameless part of some other window, so
// a screen reader switching to the form would have nothing to announce.
QAccessibleInterface* AccessibleForm(const QString& className, QObject* object);

}  // namespace platform
