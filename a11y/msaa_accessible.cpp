// The window's client area as Microsoft Active Accessibility sees it: an
// IAccessible of its own whose five children are simple elements (child
// ids 1 to 5), answering from the accessible view. Everything here runs on
// the GUI thread: COM calls from a screen reader arrive as window messages
// of that thread. Every output is written on every path, errors included,
// as COM's callers expect.

#include "msaa_accessible.h"

#include "accessible_window.h"
#include "controls.h"

#include <oleacc.h>

#include <algorithm>
#include <cwchar>
#include <optional>
#include <string>
#include <utility>

namespace {

// Defined here: MinGW's import library resolves IID_IAccessible to a
// thunk, not to the GUID, and QueryInterface then fails.
const IID ACCESSIBLE_IID = {
    0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
// The type library in oleacc.dll that describes IAccessible.
const GUID ACCESSIBILITY_LIBRARY = {
    0x1ea4dbf0, 0x3c3b, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

} // namespace

BSTR wide(const char* utf8) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    std::wstring text(static_cast<std::size_t>(length > 0 ? length : 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, text.data(), length);
    return SysAllocString(text.c_str());
}

namespace {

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
void clear(BSTR* text) { *text = nullptr; }
void clear(IDispatch** dispatch) { *dispatch = nullptr; }

} // namespace

LONG child_id(int node) { return node == WINDOW_NODE ? CHILDID_SELF : node + 1; }

namespace {

// The node a VARIANT names, or false for none.
bool node_of(const VARIANT& child, int& node) {
    if (child.vt != VT_I4 || child.lVal < CHILDID_SELF || child.lVal > CHILD_COUNT) {
        return false;
    }
    node = child.lVal == CHILDID_SELF ? WINDOW_NODE : static_cast<int>(child.lVal) - 1;
    return true;
}

// How every method that answers for a child opens: its output emptied
// first, on every path, then the node that `child` names. E_POINTER
// without an output, E_INVALIDARG for a child that is none, S_OK with
// `node` set otherwise.
template <typename Output> HRESULT open_answer(Output* output, const VARIANT& child, int& node) {
    if (output == nullptr) {
        return E_POINTER;
    }
    clear(output);
    return node_of(child, node) ? S_OK : E_INVALIDARG;
}

class ClientAccessible final : public IAccessible {
  public:
    ClientAccessible(const AccessibleWindow& view, HWND window) : view_(view), window_(window) {}
    // The window has gone: nothing more is asked of it.
    void window_gone() { window_ = nullptr; }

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
        return AccessibleObjectFromWindow(window_, static_cast<DWORD>(OBJID_WINDOW), IID_IDispatch,
                                          reinterpret_cast<void**>(parent));
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
        if (count == nullptr) {
            return E_POINTER;
        }
        *count = CHILD_COUNT;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** dispatch) override {
        int node = WINDOW_NODE;
        const HRESULT opened = open_answer(dispatch, child, node);
        if (opened != S_OK) {
            return opened;
        }
        // The children are simple elements, answered by this object.
        return node != WINDOW_NODE ? S_FALSE : E_INVALIDARG;
    }

    // Names, roles, values and states.
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        int node = WINDOW_NODE;
        if (const HRESULT opened = open_answer(name, child, node); opened != S_OK) {
            return opened;
        }
        *name = wide(AccessibleWindow::name(node));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        int node = WINDOW_NODE;
        if (const HRESULT opened = open_answer(value, child, node); opened != S_OK) {
            return opened;
        }
        if (!AccessibleWindow::is_slider(node)) {
            return DISP_E_MEMBERNOTFOUND;
        }
        *value = wide(view_.value_text(node).c_str());
        return S_OK;
    }
    // The window's: the keys that describe the image and switch its
    // sound; the image's: what it shows now.
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override {
        int node = WINDOW_NODE;
        if (const HRESULT opened = open_answer(text, child, node); opened != S_OK) {
            return opened;
        }
        const std::string description = view_.description(node);
        if (description.empty()) {
            return S_FALSE;
        }
        *text = wide(description.c_str());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        int node = WINDOW_NODE;
        if (const HRESULT opened = open_answer(role, child, node); opened != S_OK) {
            return opened;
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
        int node = WINDOW_NODE;
        if (const HRESULT opened = open_answer(state, child, node); opened != S_OK) {
            return opened;
        }
        const AccessibleStates states = view_.states(node);
        // As Win32's own windows, the client area takes the focus itself,
        // and has it while none of its children has; a child that takes
        // none is read only.
        const bool window = node == WINDOW_NODE;
        const std::pair<bool, long> told[] = {
            {window || states.focusable, STATE_SYSTEM_FOCUSABLE},
            {!window && !states.focusable, STATE_SYSTEM_READONLY},
            {window ? view_.active() && view_.focused() == WINDOW_NODE : states.focused,
             STATE_SYSTEM_FOCUSED},
            {states.checked, STATE_SYSTEM_CHECKED},
            {!states.enabled, STATE_SYSTEM_UNAVAILABLE},
        };
        long flags = 0;
        for (const auto& [holds, flag] : told) {
            if (holds) {
                flags |= flag;
            }
        }
        state->vt = VT_I4;
        state->lVal = flags;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT /*child*/, BSTR* help) override {
        return none(help);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT /*child*/,
                                               long* topic) override {
        if (topic == nullptr) {
            return E_POINTER;
        }
        *topic = 0;
        return none(file);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT /*child*/, BSTR* shortcut) override {
        return none(shortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
        if (focus == nullptr) {
            return E_POINTER;
        }
        clear(focus);
        if (!view_.active()) {
            return S_FALSE;
        }
        focus->vt = VT_I4;
        focus->lVal = child_id(view_.focused());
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
        int node = WINDOW_NODE;
        if (const HRESULT opened = open_answer(action, child, node); opened != S_OK) {
            return opened;
        }
        const AccessibleStates states = view_.states(node);
        if (!states.checkable) {
            return S_FALSE;
        }
        *action = wide(states.checked ? CONTROLS.motor.switch_off : CONTROLS.motor.switch_on);
        return S_OK;
    }

    // What can be done.
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
        int node = WINDOW_NODE;
        if (!node_of(child, node)) {
            return E_INVALIDARG;
        }
        if ((flags & SELFLAG_TAKEFOCUS) != 0 && view_.focus(node)) {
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
        const AccessibleBounds b = view_.bounds(node);
        POINT corner{node == WINDOW_NODE ? 0 : b.x, node == WINDOW_NODE ? 0 : b.y};
        ClientToScreen(window_, &corner);
        *x = corner.x;
        *y = corner.y;
        *width = b.w;
        *height = b.h;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
        int node = WINDOW_NODE;
        if (const HRESULT opened = open_answer(end, start, node); opened != S_OK) {
            return opened;
        }
        const std::optional<int> next = neighbour(node, direction);
        if (!next.has_value()) {
            return S_FALSE;
        }
        end->vt = VT_I4;
        end->lVal = child_id(*next);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* child) override {
        if (child == nullptr) {
            return E_POINTER;
        }
        clear(child);
        POINT point{x, y};
        ScreenToClient(window_, &point);
        RECT client{};
        GetClientRect(window_, &client);
        if (PtInRect(&client, point) == FALSE) {
            return S_FALSE;
        }
        child->vt = VT_I4;
        child->lVal = child_id(view_.child_at(point.x, point.y));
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
        view_.press_motor();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT /*child*/, BSTR /*name*/) override {
        return E_NOTIMPL;
    }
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
        return view_.set_value(node, number) ? S_OK : E_INVALIDARG;
    }

  private:
    // The child that lies in `direction` from `node`, in the window's
    // order: its first or last child from the window, the next or the one
    // before from a child; none past either end.
    static std::optional<int> neighbour(int node, long direction) {
        if (node == WINDOW_NODE) {
            if (direction == NAVDIR_FIRSTCHILD) {
                return 0;
            }
            if (direction == NAVDIR_LASTCHILD) {
                return CHILD_COUNT - 1;
            }
            return std::nullopt;
        }
        if (direction == NAVDIR_NEXT || direction == NAVDIR_DOWN || direction == NAVDIR_RIGHT) {
            return node + 1 < CHILD_COUNT ? std::optional<int>(node + 1) : std::nullopt;
        }
        if (direction == NAVDIR_PREVIOUS || direction == NAVDIR_UP || direction == NAVDIR_LEFT) {
            return node > 0 ? std::optional<int>(node - 1) : std::nullopt;
        }
        return std::nullopt;
    }

    // No text of this kind: an empty string, as COM's callers expect.
    static HRESULT none(BSTR* text) {
        if (text == nullptr) {
            return E_POINTER;
        }
        *text = nullptr;
        return S_FALSE;
    }

    const AccessibleWindow& view_;
    HWND window_;
    LONG references_ = 1;
};

} // namespace

IAccessible* make_client_accessible(const AccessibleWindow& view, HWND window) {
    return new ClientAccessible(view, window);
}

void disconnect_client_accessible(IAccessible* client) {
    static_cast<ClientAccessible*>(client)->window_gone();
    CoDisconnectObject(client, 0);
}

LRESULT client_accessible_answer(IAccessible* client, WPARAM wparam) {
    return LresultFromObject(ACCESSIBLE_IID, wparam, client);
}
