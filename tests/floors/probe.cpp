// Built as a part of one floor with one header of the core; whether it builds
// shows whether that floor can see that header.
#include TARNWICK_PROBE_HEADER

int tarnwick_floor_probe = 0;
