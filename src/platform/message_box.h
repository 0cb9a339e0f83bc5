#pragma once

#include <string>

namespace platform {

enum class MessageButtons { Ok, OkCancel, YesNoCancel };
enum class MessageAnswer { Ok, Yes, No, Cancel };

// A modal box without an icon, captioned with the application's title.
MessageAnswer ShowMessageBox(const std::u16string& text, MessageButtons buttons);

}  // namespace platform
