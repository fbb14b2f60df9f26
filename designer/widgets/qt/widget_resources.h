// The widgets' raw-data resources (the audio block's speaker "AUDIO_IMG",
// the image's placeholder picture "NO_IMAGE")
// compiled into the program as Qt resources.
#pragma once

namespace qb::widgets {

// Installs the program's resource reader (SetProgramResourceReader): a
// resource NAME is the Qt resource ":/qb/widgets/NAME". Call once before the
// first widget that shows a resource is made.
void InstallWidgetResources();

}  // namespace qb::widgets
