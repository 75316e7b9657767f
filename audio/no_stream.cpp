// A build without a sound service: switching sound on says there is none.

#include "sound_output.h"

#include <memory>

std::unique_ptr<SoundStream> open_sound_stream(int /*sample_rate*/) { return nullptr; }
