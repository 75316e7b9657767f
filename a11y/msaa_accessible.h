#pragma once

// The window's client area for MSAA: one IAccessible, made once for the
// program, for the window that it answers WM_GETOBJECT for.

#include <oleacc.h>

class AccessibleWindow;

// Child ids: 0 is the client area itself, 1 to 5 its children.
LONG child_id(int node);
// COM's text, from UTF-8.
BSTR wide(const char* utf8);

// The object for the client area of `window`, showing `view`; never freed,
// as the window lives as long as the program does.
IAccessible* make_client_accessible(const AccessibleWindow& view, HWND window);
// The answer to WM_GETOBJECT for the client area.
LRESULT client_accessible_answer(IAccessible* client, WPARAM wparam);
// The window is gone: every reader's proxy of the object is cut off, so
// that no call reaches it.
void disconnect_client_accessible(IAccessible* client);
