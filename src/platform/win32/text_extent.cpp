#include "platform/win32/text_extent.h"

#include "platform/win32/wide_text.h"

namespace platform {

namespace {

// A screen context of the control with its font selected, for measuring.
class FontContext {
 public:
  explicit FontContext(HWND control)
      : control_(control),
        context_(GetDC(control)),
        previousFont_(SelectObject(
            context_, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)))) {}
  ~FontContext() {
    SelectObject(context_, previousFont_);
    ReleaseDC(control_, context_);
  }
  FontContext(const FontContext&) = delete;
  FontContext& operator=(const FontContext&) = delete;

  HDC get() const { return context_; }

 private:
  HWND control_;
  HDC context_;
  HGDIOBJ previousFont_;
};

}  // namespace

SIZE TextExtent(HWND control, const std::u16string& text) {
  FontContext context(control);
  SIZE size{};
  GetTextExtentPoint32W(context.get(), WideOf(text), static_cast<int>(text.size()), &size);
  return size;
}

SIZE WrappedTextExtent(HWND control, const std::u16string& text, int width) {
  FontContext context(control);
  RECT room{0, 0, width, 0};
  DrawTextW(context.get(), WideOf(text), static_cast<int>(text.size()), &room,
            DT_CALCRECT | DT_WORDBREAK | DT_CENTER);
  return {room.right - room.left, room.bottom - room.top};
}

}  // namespace platform
