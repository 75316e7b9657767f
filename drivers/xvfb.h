#pragma once

#include "process.h"

#include <memory>
#include <string>

namespace drivers {

// A private Xvfb server with a 24-bit TrueColor screen, so that pixels read
// back are exactly the bytes drawn. The server picks a free display number
// itself and reports it, so concurrent servers cannot collide.
class Xvfb {
  public:
    Xvfb();
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    const std::string& display_name() const { return name_; }

  private:
    std::unique_ptr<Process> server_;
    std::string name_;
};

} // namespace drivers
