#include "platform/win32/list_box.h"

#include "platform/win32/code_page.h"

namespace platform {

namespace {

// The list box keeps each entry as a string that ends at its first NUL, and the list box is
// the list's only copy: so a NUL is kept as an escape character and a mark, and the escape
// character itself, from the private use area, as itself doubled.
constexpr char16_t kEscape = u'\uE000';
constexpr char16_t kNulMark = u'\uE001';

std::u16string Escaped(std::u16string text) {
  if (text.find_first_of(std::u16string_view(u"\0\uE000", 2)) == std::u16string::npos) {
    return text;
  }
  std::u16string escaped;
  escaped.reserve(text.size() + 8);
  for (char16_t unit : text) {
    if (unit == u'\0' || unit == kEscape) escaped += kEscape;
    escaped += unit == u'\0' ? kNulMark : unit;
  }
  return escaped;
}

std::u16string Unescaped(std::u16string text) {
  size_t escape = text.find(kEscape);
  if (escape == std::u16string::npos) return text;
  size_t kept = escape;
  for (size_t i = escape; i < text.size(); ++i) {
    if (text[i] == kEscape && i + 1 < text.size()) {
      ++i;
      text[kept++] = text[i] == kNulMark ? u'\0' : text[i];
    } else {
      text[kept++] = text[i];
    }
  }
  text.resize(kept);
  return text;
}

}  // namespace

int Win32ListBox::count() const {
  return static_cast<int>(SendMessageW(window_, LB_GETCOUNT, 0, 0));
}

std::u16string Win32ListBox::item(int index) const {
  const LRESULT length = SendMessageW(window_, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length == LB_ERR) return {};
  std::u16string text(static_cast<size_t>(length), u'\0');
  const LRESULT copied = SendMessageW(window_, LB_GETTEXT, static_cast<WPARAM>(index),
                                      reinterpret_cast<LPARAM>(win32::Wide(text)));
  text.resize(copied == LB_ERR ? 0 : static_cast<size_t>(copied));
  return Unescaped(std::move(text));
}

void Win32ListBox::addItem(std::u16string text) {
  SendMessageW(window_, LB_ADDSTRING, 0,
               reinterpret_cast<LPARAM>(win32::Wide(Escaped(std::move(text)))));
}

void Win32ListBox::addItems(std::vector<std::u16string> texts) {
  size_t bytes = 0;
  for (const std::u16string& text : texts) bytes += (text.size() + 1) * sizeof(char16_t);
  // Filled in one go, without painting or growing the list box's storage entry by entry.
  SendMessageW(window_, WM_SETREDRAW, FALSE, 0);
  SendMessageW(window_, LB_INITSTORAGE, texts.size(), static_cast<LPARAM>(bytes));
  for (std::u16string& text : texts) {
    addItem(std::move(text));
    std::u16string().swap(text);  // keep one copy of a huge list in memory, not two
  }
  SendMessageW(window_, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(window_, nullptr, TRUE);
}

void Win32ListBox::removeItem(int index) {
  if (index < 0 || index >= count()) return;
  SendMessageW(window_, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
  SendMessageW(window_, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

int Win32ListBox::selectedIndex() const {
  const LRESULT selected = SendMessageW(window_, LB_GETCURSEL, 0, 0);
  return selected == LB_ERR ? -1 : static_cast<int>(selected);
}

void Win32ListBox::onClick(EventHandler handler) { clickHandler_ = std::move(handler); }

void Win32ListBox::onDoubleClick(EventHandler handler) { doubleClickHandler_ = std::move(handler); }

void Win32ListBox::notify(int code) const {
  if (code == LBN_SELCHANGE && clickHandler_) clickHandler_();
  if (code == LBN_DBLCLK && doubleClickHandler_) doubleClickHandler_();
}

}  // namespace platform
