// A small client of Microsoft Active Accessibility, as a screen reader is
// one: it finds the simulator's window by its title and reads or drives it
// through oleacc. Cross-built for Windows, run under Wine beside the
// program by the Wine tests. Commands, one after the other:
//   tree              every node: its child id, role, state, name, value,
//                     default action and place; then the focused child
//   set ID TEXT       puts TEXT as the value of child ID (put_accValue)
//   do ID             child ID's default action (accDoDefaultAction)
//   focus ID          gives child ID the focus (accSelect)
//   away              a window of the reader's own takes the foreground,
//                     as another program would, until the reader ends
//   listen READY STOP the window's focus, value, state and description
//                     events, from when it makes the file READY until the
//                     file STOP is there (two minutes at most), so that a
//                     slow machine's test waits for it at both ends
//   late ID           child ID's name, late-bound through IDispatch, as
//                     JAWS scripts and AutoHotkey's Acc library ask for it
//   uia ID            child ID through UI Automation's proxy of MSAA, as
//                     Narrator and Voice Access see it: its control type
//                     and its toggle state, or "unsupported"
// Each answers on lines of its own, in UTF-8; an HRESULT in hexadecimal.

#include "controls.h"

#include <windows.h>

#include <oleacc.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace {

const IID ACCESSIBLE_IID = {
    0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

std::wstring wide(const char* utf8) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    std::wstring text(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, text.data(), length);
    text.resize(static_cast<std::size_t>(length > 0 ? length - 1 : 0));
    return text;
}

std::string utf8(const wchar_t* text) {
    if (text == nullptr) {
        return "-";
    }
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.data(), length, nullptr, nullptr);
    bytes.resize(static_cast<std::size_t>(length > 0 ? length - 1 : 0));
    return bytes;
}

// A BSTR property's text, freed; "-" where there is none.
template <typename Get> std::string text_of(Get get) {
    BSTR text = nullptr;
    const HRESULT result = get(&text);
    std::string found = result == S_OK ? utf8(text) : "-";
    SysFreeString(text);
    return found;
}

VARIANT child(long id) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = id;
    return v;
}

void print_tree(IAccessible* client) {
    long count = 0;
    client->get_accChildCount(&count);
    std::printf("children %ld\n", count);
    for (long id = 0; id <= count; ++id) {
        const VARIANT which = child(id);
        VARIANT role;
        VariantInit(&role);
        VARIANT state;
        VariantInit(&state);
        client->get_accRole(which, &role);
        client->get_accState(which, &state);
        long x = 0;
        long y = 0;
        long w = 0;
        long h = 0;
        client->accLocation(&x, &y, &w, &h, which);
        const std::string name = text_of([&](BSTR* t) { return client->get_accName(which, t); });
        const std::string value = text_of([&](BSTR* t) { return client->get_accValue(which, t); });
        const std::string action =
            text_of([&](BSTR* t) { return client->get_accDefaultAction(which, t); });
        const std::string description =
            text_of([&](BSTR* t) { return client->get_accDescription(which, t); });
        std::printf("node %ld role %ld state 0x%lx at %ld %ld %ld %ld\n", id,
                    role.vt == VT_I4 ? role.lVal : -1L, state.vt == VT_I4 ? state.lVal : 0L, x, y,
                    w, h);
        std::printf("name %ld %s\nvalue %ld %s\naction %ld %s\ndescription %ld %s\n", id,
                    name.c_str(), id, value.c_str(), id, action.c_str(), id, description.c_str());
    }
    VARIANT focus;
    VariantInit(&focus);
    const HRESULT result = client->get_accFocus(&focus);
    if (result == S_OK && focus.vt == VT_I4) {
        std::printf("focus %ld\n", focus.lVal);
    } else {
        std::printf("focus none\n");
    }
}

void print_late_bound_name(IAccessible* client, long id) {
    IDispatch* dispatch = nullptr;
    client->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
    DISPID name_id = 0;
    wchar_t name[] = L"accName";
    LPOLESTR names[] = {name};
    HRESULT result = dispatch != nullptr ? dispatch->GetIDsOfNames(IID_NULL, names, 1,
                                                                   LOCALE_USER_DEFAULT, &name_id)
                                         : E_NOINTERFACE;
    VARIANT answer;
    VariantInit(&answer);
    if (SUCCEEDED(result)) {
        VARIANT argument = child(id);
        DISPPARAMS parameters{&argument, nullptr, 1, 0};
        result = dispatch->Invoke(name_id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET,
                                  &parameters, &answer, nullptr, nullptr);
    }
    if (result == S_OK && answer.vt == VT_BSTR) {
        std::printf("late %ld %s\n", id, utf8(answer.bstrVal).c_str());
    } else {
        std::printf("late %ld 0x%lx\n", id, static_cast<unsigned long>(result));
    }
    VariantClear(&answer);
    if (dispatch != nullptr) {
        dispatch->Release();
    }
}

// UI Automation's own functions, which MinGW's headers and libraries do
// not declare: taken from the DLL that Windows (and Wine) ship.
void print_through_ui_automation(IAccessible* client, long id) {
    using Node = void*;
    using FromAccessible = HRESULT(WINAPI*)(IAccessible*, long, DWORD, IUnknown**);
    using FromProvider = HRESULT(WINAPI*)(IUnknown*, Node*);
    using Property = HRESULT(WINAPI*)(Node, int, VARIANT*);
    using Release = BOOL(WINAPI*)(Node);
    using NotSupported = HRESULT(WINAPI*)(IUnknown**);
    const HMODULE automation = LoadLibraryW(L"uiautomationcore.dll");
    const auto function = [&](const char* name) {
        return automation != nullptr ? reinterpret_cast<void*>(GetProcAddress(automation, name))
                                     : nullptr;
    };
    const auto from_accessible =
        reinterpret_cast<FromAccessible>(function("UiaProviderFromIAccessible"));
    const auto from_provider = reinterpret_cast<FromProvider>(function("UiaNodeFromProvider"));
    const auto property = reinterpret_cast<Property>(function("UiaGetPropertyValue"));
    const auto release = reinterpret_cast<Release>(function("UiaNodeRelease"));
    const auto not_supported =
        reinterpret_cast<NotSupported>(function("UiaGetReservedNotSupportedValue"));
    IUnknown* provider = nullptr;
    Node node = nullptr;
    if (from_accessible == nullptr || from_provider == nullptr || property == nullptr ||
        release == nullptr || not_supported == nullptr ||
        FAILED(from_accessible(client, id, 0, &provider)) ||
        FAILED(from_provider(provider, &node))) {
        std::printf("uia %ld none\n", id);
        return;
    }
    IUnknown* unsupported = nullptr;
    not_supported(&unsupported);
    std::printf("uia %ld", id);
    // UIA_ControlTypePropertyId, UIA_ToggleToggleStatePropertyId.
    for (const auto& [name, property_id] : {std::pair{"control", 30003}, {"toggle", 30086}}) {
        VARIANT value;
        VariantInit(&value);
        const HRESULT result = property(node, property_id, &value);
        if (FAILED(result)) {
            std::printf(" %s 0x%lx", name, static_cast<unsigned long>(result));
        } else if (value.vt == VT_UNKNOWN && value.punkVal == unsupported) {
            std::printf(" %s unsupported", name);
        } else if (value.vt == VT_I4) {
            std::printf(" %s %ld", name, static_cast<long>(value.lVal));
        } else {
            std::printf(" %s vt%d", name, static_cast<int>(value.vt));
        }
        VariantClear(&value);
    }
    std::printf("\n");
    release(node);
    provider->Release();
    if (unsupported != nullptr) {
        unsupported->Release();
    }
}

void CALLBACK on_event(HWINEVENTHOOK /*hook*/, DWORD event, HWND /*hwnd*/, LONG object, LONG id,
                       DWORD /*thread*/, DWORD /*time*/) {
    if (object != OBJID_CLIENT) {
        return;
    }
    const char* name = event == EVENT_OBJECT_FOCUS               ? "focus"
                       : event == EVENT_OBJECT_VALUECHANGE       ? "value"
                       : event == EVENT_OBJECT_STATECHANGE       ? "state"
                       : event == EVENT_OBJECT_DESCRIPTIONCHANGE ? "description"
                                                                 : nullptr;
    if (name != nullptr) {
        std::printf("event %s %ld\n", name, static_cast<long>(id));
        std::fflush(stdout);
    }
}

void listen(HWND window, const std::wstring& ready, const std::wstring& stop) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    const HWINEVENTHOOK hook =
        SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_VALUECHANGE, nullptr, on_event, process, 0,
                        WINEVENT_OUTOFCONTEXT);
    std::printf("listening %s\n", hook != nullptr ? "yes" : "no");
    std::fflush(stdout);
    const HANDLE made = CreateFileW(ready.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (made != INVALID_HANDLE_VALUE) {
        CloseHandle(made);
    }
    const DWORD end = GetTickCount() + 120000;
    while (GetTickCount() < end && GetFileAttributesW(stop.c_str()) == INVALID_FILE_ATTRIBUTES) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    if (hook != nullptr) {
        UnhookWinEvent(hook);
    }
    std::printf("listened\n");
}

// Brings a window of the reader's own to the foreground, and waits until
// the program's window has been told of it (a message sent to it after the
// change comes back only once it has taken the ones before).
void take_foreground(HWND program) {
    const HWND own =
        CreateWindowExW(0, L"STATIC", L"another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                        120, 80, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    SetForegroundWindow(own);
    for (int tries = 0; tries < 100 && GetForegroundWindow() != own; ++tries) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&message);
        }
        Sleep(50);
    }
    SendMessageTimeoutW(program, WM_NULL, 0, 0, SMTO_NORMAL, 5000, nullptr);
    std::printf("away %s\n", GetForegroundWindow() == own ? "foreground" : "refused");
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    HWND window = nullptr;
    for (int tries = 0; tries < 200 && window == nullptr; ++tries) {
        window = FindWindowW(nullptr, wide(CONTROLS.title).c_str());
        if (window == nullptr) {
            Sleep(100);
        }
    }
    if (window == nullptr) {
        std::printf("no window\n");
        return 2;
    }
    IAccessible* client = nullptr;
    const HRESULT found =
        AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), ACCESSIBLE_IID,
                                   reinterpret_cast<void**>(&client));
    if (found != S_OK || client == nullptr) {
        std::printf("no client object 0x%lx\n", static_cast<unsigned long>(found));
        return 3;
    }
    for (int i = 1; i < argc; ++i) {
        const std::wstring command = argv[i];
        const auto id = [&] { return i + 1 < argc ? std::wcstol(argv[++i], nullptr, 10) : -1L; };
        if (command == L"tree") {
            print_tree(client);
        } else if (command == L"set" && i + 2 < argc) {
            const long which = id();
            BSTR text = SysAllocString(argv[++i]);
            std::printf("set 0x%lx\n",
                        static_cast<unsigned long>(client->put_accValue(child(which), text)));
            SysFreeString(text);
        } else if (command == L"do") {
            std::printf("do 0x%lx\n",
                        static_cast<unsigned long>(client->accDoDefaultAction(child(id()))));
        } else if (command == L"focus") {
            std::printf("focus-set 0x%lx\n", static_cast<unsigned long>(client->accSelect(
                                                 SELFLAG_TAKEFOCUS, child(id()))));
        } else if (command == L"away") {
            take_foreground(window);
        } else if (command == L"late") {
            print_late_bound_name(client, id());
        } else if (command == L"uia") {
            print_through_ui_automation(client, id());
        } else if (command == L"listen" && i + 2 < argc) {
            const std::wstring ready = argv[++i];
            listen(window, ready, argv[++i]);
        } else {
            std::printf("unknown command\n");
            return 4;
        }
        std::fflush(stdout);
    }
    client->Release();
    return 0;
}
