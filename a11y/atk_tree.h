#pragma once

// The window as ATK objects: the application, its window (a frame) and the
// window's children, each answering ATK's questions from the accessible
// view, the same questions that every ATK implementation answers (names,
// roles, states, places, values, actions). Debian's ATK bridge serves them
// on the accessibility bus.

#include "accessible_window.h"

#include <atk/atk.h>
#include <glib.h>

#include <array>
#include <string>

// GLib's truth values, from C++'s.
inline gboolean truth(bool value) { return value ? 1 : 0; }

class AtkTree {
  public:
    // Made once, for a view that lives as long as the program.
    explicit AtkTree(const AccessibleWindow& view);
    AtkTree(const AtkTree&) = delete;
    AtkTree& operator=(const AtkTree&) = delete;

    [[nodiscard]] const AccessibleWindow& view() const { return view_; }
    // The application, which ATK takes for the root of the tree.
    [[nodiscard]] AtkObject* application() const { return application_; }
    // A window (WINDOW_NODE, TRACE_WINDOW_NODE) or one of the main
    // window's children.
    [[nodiscard]] AtkObject* object_of(int node) const;
    // The view's node that an object of this tree stands for; WINDOW_NODE
    // for the window, APPLICATION for the application.
    [[nodiscard]] static int node_of(gpointer object);
    static constexpr int APPLICATION = WINDOW_NODE - 1;
    static_assert(APPLICATION != TRACE_WINDOW_NODE, "each node its own number");

    // Says `text` through the description of `object`, which readers speak
    // as it changes: set for just that change and taken back at once.
    void speak_through(AtkObject* object, const std::string& text);
    // A node's description as ATK hands it out: kept until the next call,
    // as ATK's callers copy it at once; empty, not null, where there is
    // none, so that readers hear that it is empty, not that it is
    // unchanged.
    [[nodiscard]] const char* description(int node);

  private:
    const AccessibleWindow& view_;
    AtkObject* application_ = nullptr;
    AtkObject* frame_ = nullptr;
    AtkObject* trace_frame_ = nullptr;
    std::array<AtkObject*, CHILD_COUNT> children_{};
    // A description spoken through a node, while it is told.
    int speaking_node_ = APPLICATION;
    std::string speaking_text_;
    std::string description_;
};
