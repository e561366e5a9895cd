// Snapshots of the simulated player: the play window's last picture (the
// test card with its on-screen text and what the draw callback drew), or a
// camera's last decoded picture at its own size, written in the format the
// file name's extension names: BMP, JPEG or PNG.
#pragma once

#include "platform/vavedi/play_instance.h"

namespace vavedi_standin {

// False when nothing was decoded yet, there is no play window, the extension
// names none of the three formats, or the file cannot be written (errno
// says why; ETIMEDOUT: its disk did not answer within the snapshot wait).
bool WriteSnapshot(PlayInstance& instance, const char* pathUtf8);

}  // namespace vavedi_standin
