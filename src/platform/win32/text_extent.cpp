#include "platform/win32/text_extent.h"

#include <vector>

#include "platform/win32/window_text.h"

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
  GetTextExtentPoint32W(context.get(), win32::Wide(text), static_cast<int>(text.size()), &size);
  // A last letter whose ink reaches beyond its advance, as the "f" of a large Arial does,
  // needs that room too.
  ABC last{};
  if (!text.empty() && GetCharABCWidthsW(context.get(), text.back(), text.back(), &last) &&
      last.abcC < 0) {
    size.cx -= last.abcC;
  }
  return size;
}

// Wine lays out text it draws by the advances of the glyph bitmaps it renders, which at small
// sizes differ from the widths it reports for measuring: "i" in a 10-pixel Arial measures 2
// pixels and is drawn 3 apart. Placing each character at its measured advance makes what is
// drawn take the room measured, on Windows as well, where both agree.
void DrawMeasuredText(HWND control, HDC context, const RECT& room, const std::u16string& text) {
  const auto length = static_cast<int>(text.size());
  std::vector<int> ends(text.size());
  SIZE size{};
  const HGDIOBJ previousFont =
      SelectObject(context, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
  GetTextExtentExPointW(context, win32::Wide(text), length, 0, nullptr, ends.data(), &size);
  std::vector<int> advances(text.size());
  for (size_t i = 0; i < ends.size(); ++i) advances[i] = ends[i] - (i > 0 ? ends[i - 1] : 0);
  ExtTextOutW(context, room.left, room.top, ETO_CLIPPED, &room, win32::Wide(text),
              static_cast<UINT>(length), advances.data());
  SelectObject(context, previousFont);
}

SIZE WrappedTextExtent(HWND control, const std::u16string& text, int width) {
  FontContext context(control);
  RECT room{0, 0, width, 0};
  DrawTextW(context.get(), win32::Wide(text), static_cast<int>(text.size()), &room,
            DT_CALCRECT | DT_WORDBREAK | DT_CENTER);
  return {room.right - room.left, room.bottom - room.top};
}

namespace {

constexpr wchar_t kWrapsProperty[] = L"DatDesk.LabelWraps";
constexpr UINT kWrappedFormat = DT_WORDBREAK | DT_LEFT | DT_NOPREFIX;

}  // namespace

void MarkLabelWrapping(HWND label) { SetPropW(label, kWrapsProperty, label); }

void UnmarkLabelWrapping(HWND label) { RemovePropW(label, kWrapsProperty); }

bool LabelWraps(HWND label) { return GetPropW(label, kWrapsProperty) != nullptr; }

int ClientWidth(HWND control) {
  RECT client{};
  GetClientRect(control, &client);
  return client.right;
}

SIZE WrappedLabelExtent(HWND label, int width) {
  const std::u16string text = WindowText(label);
  FontContext context(label);
  RECT room{0, 0, width, 0};
  DrawTextW(context.get(), win32::Wide(text), static_cast<int>(text.size()), &room,
            DT_CALCRECT | kWrappedFormat);
  return {room.right - room.left, room.bottom - room.top};
}

void DrawWrappedText(HWND control, HDC context, const RECT& room, const std::u16string& text) {
  const HGDIOBJ previousFont =
      SelectObject(context, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
  RECT drawn = room;
  DrawTextW(context, win32::Wide(text), static_cast<int>(text.size()), &drawn, kWrappedFormat);
  SelectObject(context, previousFont);
}

}  // namespace platform
