// The window for Windows' screen readers and voice control: Microsoft
// Active Accessibility, which NVDA, JAWS and Narrator read, and which
// Windows hands on to UI Automation clients such as Voice Access. The
// window's client area answers WM_GETOBJECT with the object of
// msaa_accessible, reached by subclassing the toolkit's window procedure.
// Changes are told with NotifyWinEvent, announcements with UI Automation's
// notification. Everything here runs on the GUI thread.

#include "accessible_window.h"
#include "msaa_accessible.h"
#include "platform_bridge.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/platform.H>

#include <oleacc.h>

#include <string>

namespace {

// UI Automation's notification, which NVDA, JAWS and Narrator speak (on
// Windows 10 from version 1709): looked up by name, since older Windows
// (and Wine) lack it, raised for the window's own host provider. Its kind
// and processing as the SDK numbers them: ActionCompleted, and
// ImportantMostRecent, which replaces a notification not yet spoken.
using HostProviderFromHwnd = HRESULT(WINAPI*)(HWND, IUnknown**);
using RaiseNotification = HRESULT(WINAPI*)(IUnknown*, int, int, BSTR, BSTR);
constexpr int NOTIFICATION_ACTION_COMPLETED = 2;
constexpr int NOTIFICATION_IMPORTANT_MOST_RECENT = 1;

bool raise_notification(HWND window, const std::string& text) {
    static const HMODULE automation = LoadLibraryW(L"uiautomationcore.dll");
    if (automation == nullptr || window == nullptr) {
        return false;
    }
    // Cast through a generic function pointer, as GetProcAddress's result
    // must be.
    const auto host_provider = reinterpret_cast<HostProviderFromHwnd>(
        reinterpret_cast<void (*)()>(GetProcAddress(automation, "UiaHostProviderFromHwnd")));
    const auto raise = reinterpret_cast<RaiseNotification>(
        reinterpret_cast<void (*)()>(GetProcAddress(automation, "UiaRaiseNotificationEvent")));
    IUnknown* provider = nullptr;
    if (host_provider == nullptr || raise == nullptr || FAILED(host_provider(window, &provider)) ||
        provider == nullptr) {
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

class MsaaBridge final : public AccessibilityBridge {
  public:
    MsaaBridge(const AccessibleWindow& view, HWND window)
        : window_(window), client_(make_client_accessible(view, window)) {}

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
    void announce(const std::string& text) override {
        if (window_ != nullptr) {
            static_cast<void>(raise_notification(window_, text));
        }
    }
    // Windows itself tells when its windows are activated.
    // The detector's window is read through Windows' own proxy of a
    // window: its title.
    void activation_changed(int /*window*/, bool /*active*/) override {}

    // The window's procedure, in the toolkit's place, from now on.
    void subclass() {
        // NOLINTNEXTLINE(performance-no-int-to-ptr): the procedure comes back as a LONG_PTR.
        toolkit_procedure_ = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure)));
    }

  private:
    static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

    void tell(DWORD event, int node) const {
        if (window_ != nullptr) {
            NotifyWinEvent(event, window_, OBJID_CLIENT, child_id(node));
        }
    }

    HWND window_;
    IAccessible* client_;
    WNDPROC toolkit_procedure_ = nullptr;
};

// The bridge that the window's procedure reaches, which takes no data of
// its own; it lives as long as the program.
MsaaBridge* serving = nullptr;

LRESULT CALLBACK MsaaBridge::procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_GETOBJECT && static_cast<LONG>(lparam) == OBJID_CLIENT) {
        return client_accessible_answer(serving->client_, wparam);
    }
    const WNDPROC toolkit = serving->toolkit_procedure_;
    if (message == WM_NCDESTROY) {
        // The window's last message: the toolkit's procedure back in place,
        // and every reader's proxy of the object cut off, so that no call
        // reaches a window that is gone.
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(toolkit));
        disconnect_client_accessible(serving->client_);
        serving->window_ = nullptr;
    }
    return CallWindowProcW(toolkit, hwnd, message, wparam, lparam);
}

} // namespace

// Windows has no accessibility bus to keep, and a window's object answers
// from the moment it is asked.
void prepare_platform_bridge() {}

void start_platform_bridge(const AccessibleWindow& window, void (*ready)(AccessibilityBridge*)) {
    HWND hwnd = fl_win32_xid(window.window());
    if (hwnd == nullptr || serving != nullptr) {
        return;
    }
    // Readers marshal the object through COM, on this thread, which must be
    // in a single-threaded apartment: where something made it another
    // kind, the window is offered to no one.
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        return;
    }
    serving = new MsaaBridge(window, hwnd);
    serving->subclass();
    ready(serving);
}
