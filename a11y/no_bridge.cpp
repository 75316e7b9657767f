// A build without a bridge to the platform's accessibility services: the
// window is offered to no one, and the announcements cost nothing.

#include "accessible_window.h"
#include "platform_bridge.h"

void prepare_platform_bridge() {}

void start_platform_bridge(const AccessibleWindow& /*window*/,
                           void (* /*ready*/)(AccessibilityBridge*)) {}
