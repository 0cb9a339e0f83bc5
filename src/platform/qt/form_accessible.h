#pragma once

#include <QAccessibleInterface>
#include <QString>
#include <functional>

class QLabel;

namespace platform {

// Hands assistive tools each form as a window named by its caption. The toolkit knows a
// form only as a plain widget, which it reports as a nameless part of some other window, so
// a screen reader switching to the form would have nothing to announce.
QAccessibleInterface* AccessibleForm(const QString& className, QObject* object);

// Tells assistive tools that the label reads differently now.
void AnnounceNewText(QLabel& label);

// Hears each announcement of a label on screen as well. The toolkit passes accessibility
// events on only while a screen reader's bridge is up, which is never the case offscreen, so
// the tests listen here.
void ListenToAnnouncements(std::function<void(const QString&)> listener);

}  // namespace platform
