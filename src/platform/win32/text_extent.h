#pragma once

#include <windows.h>

#include <string>

namespace platform {

// The room a single line of text takes in the control's own font.
SIZE TextExtent(HWND control, const std::u16string& text);

// Draws a line of text in the control's font with each character at the advance TextExtent
// measured, so that it takes exactly that room.
void DrawMeasuredText(HWND control, HDC context, const RECT& room, const std::u16string& text);

// The room text takes in the control's font when it wraps at word breaks within a width.
SIZE WrappedTextExtent(HWND control, const std::u16string& text, int width);

// A label marked so breaks its text into lines within its width, drawn from the left.
// The mark is a window property, which must go before the window does.
void MarkLabelWrapping(HWND label);
void UnmarkLabelWrapping(HWND label);
bool LabelWraps(HWND label);
int ClientWidth(HWND control);
// The room the label's own text takes, wrapped within the width as the label draws it.
SIZE WrappedLabelExtent(HWND label, int width);
void DrawWrappedText(HWND control, HDC context, const RECT& room, const std::u16string& text);

}  // namespace platform
