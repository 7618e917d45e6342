#pragma once

// ALSA prints its own lines to the terminal when it probes a machine without a sound card
// ("ALSA lib confmisc.c: cannot find card '0'", ...). The engine logs the outcome itself, so
// those lines are turned off before SDL opens the audio device: ALSA's error handler is set
// to one that says nothing. Does nothing where ALSA is not installed.
class AlsaQuiet {
public:
    static void install();
};
