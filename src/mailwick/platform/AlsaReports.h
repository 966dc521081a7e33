#pragma once

// ALSA reports a missing sound card on standard error, line by line, from inside the sound
// library's back-end; a program that only plays a chime has nothing to tell there.

namespace mailwick {

// Sends ALSA's reports to a silent handler, when the sound library's back-end has loaded
// ALSA into the process; otherwise does nothing (ALSA is never loaded for it).
void quietAlsaReports();

} // namespace mailwick
