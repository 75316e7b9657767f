#pragma once

// A Wine prefix of a test's own: a copy of a freshly made template prefix,
// so that tests run side by side and none sees another's installation or
// registry. Its Wine server is stopped and the copy removed at the end.

#include "process.h"

#include <string>
#include <vector>

namespace drivers {

// A temporary folder of its own, removed with everything in it when its
// owner goes, also when the owner's constructor fails later on.
class TemporaryFolder {
  public:
    explicit TemporaryFolder(const std::string& name);
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

class WinePrefix {
  public:
    WinePrefix();
    ~WinePrefix();
    WinePrefix(const WinePrefix&) = delete;
    WinePrefix& operator=(const WinePrefix&) = delete;

    // WINEPREFIX, and quiet Wine: no debug output, no offer to download
    // Mono or Gecko.
    Environment environment() const;
    // The command that runs a Windows program, or a Wine tool such as
    // msiexec or reg, in this prefix.
    static std::vector<std::string> wine(const std::vector<std::string>& arguments);
    // Waits until the prefix's Wine session has ended by itself, so that the
    // next program starts a new one, which reads the registry afresh: Wine 10
    // reads the display scale (LogPixels) once a session.
    void end_session() const;
    // Where C:\ lies.
    std::string drive_c() const { return path_ + "/drive_c"; }

  private:
    TemporaryFolder folder_;
    std::string path_;
};

} // namespace drivers
