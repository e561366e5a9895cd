// Snapshots of the simulated player: the play window's last picture (the
// test card with its on-screen text) written as a PNG, whatever the
// extension asks for.
#pragma once

#include "platform/vavedi/play_instance.h"

namespace vavedi_standin {

// False when nothing was decoded yet, there is no play window, or the file
// cannot be written.
bool WriteSnapshot(PlayInstance& instance, const char* pathUtf8);

}  // namespace vavedi_standin
