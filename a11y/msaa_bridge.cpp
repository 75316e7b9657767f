// The window for Windows' screen readers and voice control: Microsoft
// Active Accessibility, which NVDA, JAWS and Narrator read, and which
// Windows hands on to UI Automation clients such as Voice Access. The
// window's client area answers WM_GETOBJECT with an IAccessible of its own,
// reached by subclassing the toolkit's window procedure; its five children
// are simple elements (child ids 1 to 5). Changes are told with
// NotifyWinEvent. Everything here runs on the GUI thread: COM calls from a
// screen reader arrive as window messages of that thread. Every output is
// written on every path, errors included, as COM's callers expect.

#include "accessible_window.h"
#include "platform_bridge.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/platform.H>

#include <oleacc.h>

#include <algorithm>
#include <cwchar>
#include <string>

namespace {

// Defined here: MinGW's import library resolves IID_IAccessible to a
// thunk, not to the GUID, and QueryInterface then fails.
const IID ACCESSIBLE_IID = {
    0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
// The type library in oleacc.dll that describes IAccessible.
const GUID ACCESSIBILITY_LIBRARY = {
    0x1ea4dbf0, 0x3c3b, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

// The window as assistive technology sees it; null until the bridge starts.
const AccessibleWindow* view = nullptr;
HWND window_handle = nullptr;
WNDPROC toolkit_procedure = nullptr;

BSTR wide(const char* utf8) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    std::wstring text(static_cast<std::size_t>(length > 0 ? length : 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, text.data(), length);
    return SysAllocString(text.c_str());
}

// IAccessible's description, for clients that call it late-bound through
// IDispatch (JAWS scripts, AutoHotkey's Acc library); null where Windows
// has none to give.
ITypeInfo* accessible_type_info() {
    static ITypeInfo* info = nullptr;
    static bool looked = false;
    if (!looked) {
        looked = true;
        ITypeLib* library = nullptr;
        if (SUCCEEDED(LoadRegTypeLib(ACCESSIBILITY_LIBRARY, 1, 1, LOCALE_NEUTRAL, &library)) ||
            SUCCEEDED(LoadTypeLib(L"oleacc.dll", &library))) {
            if (FAILED(library->GetTypeInfoOfGuid(ACCESSIBLE_IID, &info))) {
                info = nullptr;
            }
            library->Release();
        }
    }
    return info;
}

void clear(VARIANT* variant) {
    if (variant != nullptr) {
        VariantInit(variant);
    }
}

// Child ids: 0 is the client area itself, 1 to 5 its children.
LONG child_id(int node) { return node == WINDOW_NODE ? CHILDID_SELF : node + 1; }

// The node a VARIANT names, or false for none.
bool node_of(const VARIANT& child, int& node) {
    if (child.vt != VT_I4 || child.lVal < CHILDID_SELF || child.lVal > CHILD_COUNT) {
        return false;
    }
    node = child.lVal == CHILDID_SELF ? WINDOW_NODE : static_cast<int>(child.lVal) - 1;
    return true;
}

class ClientAccessible final : public IAccessible {
  public:
    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) ||
            IsEqualIID(iid, ACCESSIBLE_IID)) {
            *object = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++references_); }
    // Never freed: one object for the window, which lives as long as the
    // program does.
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--references_); }

    // IDispatch, served from IAccessible's own description.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (count == nullptr) {
            return E_POINTER;
        }
        *count = accessible_type_info() != nullptr ? 1 : 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID /*locale*/, ITypeInfo** info) override {
        if (info == nullptr) {
            return E_POINTER;
        }
        *info = nullptr;
        if (index != 0) {
            return DISP_E_BADINDEX;
        }
        ITypeInfo* found = accessible_type_info();
        if (found == nullptr) {
            return E_NOTIMPL;
        }
        found->AddRef();
        *info = found;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count,
                                            LCID /*locale*/, DISPID* ids) override {
        ITypeInfo* info = accessible_type_info();
        if (!IsEqualIID(iid, IID_NULL)) {
            return DISP_E_UNKNOWNINTERFACE;
        }
        return info != nullptr ? DispGetIDsOfNames(info, names, count, ids) : E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID /*locale*/, WORD flags,
                                     DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                                     UINT* wrong_argument) override {
        ITypeInfo* info = accessible_type_info();
        if (!IsEqualIID(iid, IID_NULL)) {
            return DISP_E_UNKNOWNINTERFACE;
        }
        return info != nullptr ? DispInvoke(static_cast<IAccessible*>(this), info, id, flags,
                                            parameters, result, exception, wrong_argument)
                               : E_NOTIMPL;
    }

    // IAccessible: the tree.
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        if (parent == nullptr) {
            return E_POINTER;
        }
        *parent = nullptr;
        return AccessibleObjectFromWindow(window_handle, static_cast<DWORD>(OBJID_WINDOW),
                                          IID_IDispatch, reinterpret_cast<void**>(parent));
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
        if (count == nullptr) {
            return E_POINTER;
        }
        *count = CHILD_COUNT;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** dispatch) override {
        if (dispatch == nullptr) {
            return E_POINTER;
        }
        *dispatch = nullptr;
        int node = WINDOW_NODE;
        // The children are simple elements, answered by this object.
        return node_of(child, node) && node != WINDOW_NODE ? S_FALSE : E_INVALIDARG;
    }

    // Names, roles, values and states.
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        if (name == nullptr) {
            return E_POINTER;
        }
        *name = nullptr;
        int node = WINDOW_NODE;
        if (!node_of(child, node)) {
            return E_INVALIDARG;
        }
        *name = wide(AccessibleWindow::name(node));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        if (value == nullptr) {
            return E_POINTER;
        }
        int node = WINDOW_NODE;
        *value = nullptr;
        if (!node_of(child, node)) {
            return E_INVALIDARG;
        }
        if (!AccessibleWindow::is_slider(node)) {
            return DISP_E_MEMBERNOTFOUND;
        }
        *value = wide(view->value_text(node).c_str());
        return S_OK;
    }
    // The window's: the keys that describe the image and switch its
    // sound; the image's: what it shows now.
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override {
        if (text == nullptr) {
            return E_POINTER;
        }
        *text = nullptr;
        int node = WINDOW_NODE;
        if (!node_of(child, node)) {
            return E_INVALIDARG;
        }
        const std::string description = view->description(node);
        if (description.empty()) {
            return S_FALSE;
        }
        *text = wide(description.c_str());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        if (role == nullptr) {
            return E_POINTER;
        }
        clear(role);
        int node = WINDOW_NODE;
        if (!node_of(child, node)) {
            return E_INVALIDARG;
        }
        role->vt = VT_I4;
        switch (AccessibleWindow::role(node)) {
        case AccessibleRole::Slider:
            role->lVal = ROLE_SYSTEM_SLIDER;
            break;
        case AccessibleRole::ToggleButton:
            // As Win32's own push-like check box: every MSAA reader says
            // whether it is checked, on and off, and UI Automation's proxy
            // gives it the Toggle pattern.
            role->lVal = ROLE_SYSTEM_CHECKBUTTON;
            break;
        case AccessibleRole::Image:
            role->lVal = ROLE_SYSTEM_GRAPHIC;
            break;
        default:
            role->lVal = ROLE_SYSTEM_CLIENT;
            break;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        if (state == nullptr) {
            return E_POINTER;
        }
        clear(state);
        int node = WINDOW_NODE;
        if (!node_of(child, node)) {
            return E_INVALIDARG;
        }
        long flags = 0;
        // The client area and every control but the image take the focus.
        if (node == IMAGE_CHILD) {
            flags |= STATE_SYSTEM_READONLY;
        } else {
            flags |= STATE_SYSTEM_FOCUSABLE;
            if (view->active() && view->focused() == node) {
                flags |= STATE_SYSTEM_FOCUSED;
            }
        }
        if (node == MOTOR_CHILD && view->motor_on()) {
            flags |= STATE_SYSTEM_CHECKED;
        }
        if (node != WINDOW_NODE && !view->enabled(node)) {
            flags |= STATE_SYSTEM_UNAVAILABLE;
        }
        state->vt = VT_I4;
        state->lVal = flags;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT, BSTR* help) override { return none(help); }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, long* topic) override {
        if (topic == nullptr) {
            return E_POINTER;
        }
        *topic = 0;
        return none(file);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT, BSTR* shortcut) override {
        return none(shortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
        if (focus == nullptr) {
            return E_POINTER;
        }
        clear(focus);
        if (!view->active()) {
            return S_FALSE;
        }
        focus->vt = VT_I4;
        focus->lVal = child_id(view->focused());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
        if (selection == nullptr) {
            return E_POINTER;
        }
        clear(selection);
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        if (action == nullptr) {
            return E_POINTER;
        }
        int node = WINDOW_NODE;
        *action = nullptr;
        if (!node_of(child, node)) {
            return E_INVALIDARG;
        }
        if (node != MOTOR_CHILD) {
            return S_FALSE;
        }
        *action = wide(view->motor_on() ? "Desligar" : "Ligar");
        return S_OK;
    }

    // What can be done.
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
        int node = WINDOW_NODE;
        if (!node_of(child, node)) {
            return E_INVALIDARG;
        }
        if ((flags & SELFLAG_TAKEFOCUS) != 0 && view->focus(node)) {
            return S_OK;
        }
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE accLocation(long* x, long* y, long* width, long* height,
                                          VARIANT child) override {
        if (x == nullptr || y == nullptr || width == nullptr || height == nullptr) {
            return E_POINTER;
        }
        *x = *y = *width = *height = 0;
        int node = WINDOW_NODE;
        if (!node_of(child, node)) {
            return E_INVALIDARG;
        }
        const AccessibleBounds b = view->bounds(node);
        POINT corner{node == WINDOW_NODE ? 0 : b.x, node == WINDOW_NODE ? 0 : b.y};
        ClientToScreen(window_handle, &corner);
        *x = corner.x;
        *y = corner.y;
        *width = b.w;
        *height = b.h;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
        if (end == nullptr) {
            return E_POINTER;
        }
        clear(end);
        int node = WINDOW_NODE;
        if (!node_of(start, node)) {
            return E_INVALIDARG;
        }
        int next = -2;
        if (node == WINDOW_NODE) {
            next = direction == NAVDIR_FIRSTCHILD  ? 0
                   : direction == NAVDIR_LASTCHILD ? CHILD_COUNT - 1
                                                   : -2;
        } else if (direction == NAVDIR_NEXT || direction == NAVDIR_DOWN ||
                   direction == NAVDIR_RIGHT) {
            next = node + 1 < CHILD_COUNT ? node + 1 : -2;
        } else if (direction == NAVDIR_PREVIOUS || direction == NAVDIR_UP ||
                   direction == NAVDIR_LEFT) {
            next = node - 1;
        }
        if (next < 0) {
            return S_FALSE;
        }
        end->vt = VT_I4;
        end->lVal = child_id(next);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* child) override {
        if (child == nullptr) {
            return E_POINTER;
        }
        clear(child);
        POINT point{x, y};
        ScreenToClient(window_handle, &point);
        RECT client{};
        GetClientRect(window_handle, &client);
        if (PtInRect(&client, point) == FALSE) {
            return S_FALSE;
        }
        child->vt = VT_I4;
        child->lVal = child_id(view->child_at(point.x, point.y));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        int node = WINDOW_NODE;
        if (!node_of(child, node)) {
            return E_INVALIDARG;
        }
        if (node != MOTOR_CHILD) {
            return DISP_E_MEMBERNOTFOUND;
        }
        view->press_motor();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    // A number's text, with a point or a comma before the decimals.
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
        int node = WINDOW_NODE;
        if (!node_of(child, node) || value == nullptr) {
            return E_INVALIDARG;
        }
        if (!AccessibleWindow::is_slider(node)) {
            return DISP_E_MEMBERNOTFOUND;
        }
        std::wstring text(value);
        std::replace(text.begin(), text.end(), L',', L'.');
        wchar_t* end = nullptr;
        const double number = std::wcstod(text.c_str(), &end);
        while (end != nullptr && *end == L' ') {
            ++end;
        }
        if (end == text.c_str() || end == nullptr || *end != L'\0') {
            return E_INVALIDARG;
        }
        return view->set_value(node, number) ? S_OK : E_INVALIDARG;
    }

  private:
    // No text of this kind: an empty string, as COM's callers expect.
    static HRESULT none(BSTR* text) {
        if (text == nullptr) {
            return E_POINTER;
        }
        *text = nullptr;
        return S_FALSE;
    }

    LONG references_ = 1;
};

ClientAccessible* client_accessible = nullptr;

LRESULT CALLBACK window_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_GETOBJECT && static_cast<LONG>(lparam) == OBJID_CLIENT) {
        return LresultFromObject(ACCESSIBLE_IID, wparam, client_accessible);
    }
    const WNDPROC toolkit = toolkit_procedure;
    if (message == WM_NCDESTROY) {
        // The window's last message: the toolkit's procedure back in place,
        // and every reader's proxy of the object cut off, so that no call
        // reaches a window that is gone.
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(toolkit));
        CoDisconnectObject(client_accessible, 0);
        window_handle = nullptr;
    }
    return CallWindowProcW(toolkit, hwnd, message, wparam, lparam);
}

// UI Automation's notification, which NVDA, JAWS and Narrator speak (on
// Windows 10 from version 1709): looked up by name, since older Windows
// (and Wine) lack it, raised for the window's own host provider. Its kind
// and processing as the SDK numbers them: ActionCompleted, and
// ImportantMostRecent, which replaces a notification not yet spoken.
using HostProviderFromHwnd = HRESULT(WINAPI*)(HWND, IUnknown**);
using RaiseNotification = HRESULT(WINAPI*)(IUnknown*, int, int, BSTR, BSTR);
constexpr int NOTIFICATION_ACTION_COMPLETED = 2;
constexpr int NOTIFICATION_IMPORTANT_MOST_RECENT = 1;

bool raise_notification(const std::string& text) {
    static const HMODULE automation = LoadLibraryW(L"uiautomationcore.dll");
    if (automation == nullptr || window_handle == nullptr) {
        return false;
    }
    // Cast through a generic function pointer, as GetProcAddress's result
    // must be.
    const auto host_provider = reinterpret_cast<HostProviderFromHwnd>(
        reinterpret_cast<void (*)()>(GetProcAddress(automation, "UiaHostProviderFromHwnd")));
    const auto raise = reinterpret_cast<RaiseNotification>(
        reinterpret_cast<void (*)()>(GetProcAddress(automation, "UiaRaiseNotificationEvent")));
    IUnknown* provider = nullptr;
    if (host_provider == nullptr || raise == nullptr ||
        FAILED(host_provider(window_handle, &provider)) || provider == nullptr) {
        return false;
    }
    BSTR said = wide(text.c_str());
    BSTR activity = SysAllocString(L"michelson");
    const HRESULT raised = raise(provider, NOTIFICATION_ACTION_COMPLETED,
                                 NOTIFICATION_IMPORTANT_MOST_RECENT, said, activity);
    SysFreeString(activity);
    SysFreeString(said);
    provider->Release();
    return SUCCEEDED(raised);
}

class MsaaBridge : public AccessibilityBridge {
  public:
    void focus_moved(int node) override {
        if (node != WINDOW_NODE) {
            tell(EVENT_OBJECT_FOCUS, node);
        }
    }
    void value_changed(int node) override { tell(EVENT_OBJECT_VALUECHANGE, node); }
    void state_changed(int node) override { tell(EVENT_OBJECT_STATECHANGE, node); }
    void description_changed(int node) override { tell(EVENT_OBJECT_DESCRIPTIONCHANGE, node); }
    // Where Windows has no notification to raise, nothing is said; the
    // image's description is there to be read all the same.
    void announce(const std::string& text) override { static_cast<void>(raise_notification(text)); }
    // Windows itself tells when its windows are activated.
    void activation_changed(bool /*active*/) override {}

  private:
    static void tell(DWORD event, int node) {
        if (window_handle != nullptr) {
            NotifyWinEvent(event, window_handle, OBJID_CLIENT, child_id(node));
        }
    }
};

} // namespace

// Windows has no accessibility bus to keep, and a window's object answers
// from the moment it is asked.
void prepare_platform_bridge() {}

void start_platform_bridge(const AccessibleWindow& window, void (*ready)(AccessibilityBridge*)) {
    const HWND hwnd = fl_win32_xid(window.window());
    if (hwnd == nullptr || view != nullptr) {
        return;
    }
    // Readers marshal the object through COM, on this thread, which must be
    // in a single-threaded apartment: where something made it another
    // kind, the window is offered to no one.
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        return;
    }
    view = &window;
    window_handle = hwnd;
    client_accessible = new ClientAccessible;
    toolkit_procedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(window_procedure)));
    ready(new MsaaBridge);
}
