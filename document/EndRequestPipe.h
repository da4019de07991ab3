#pragma once

// A descriptor that becomes readable once the process is asked to end by
// SIGTERM, SIGHUP or SIGINT, whose default action would end it on the spot
// with files half written and temporary folders left behind; the program
// then ends in its own time. The first call installs the handlers. -1 where
// the system has no such signals, which leaves their defaults in place.
int EndRequestDescriptor();
