#pragma once

class QObject;

// Ends the event loop when the system asks the editor to end (SIGTERM or
// SIGHUP at logout, SIGINT from a terminal): a clean quit, without the
// question about unsaved edits, since nobody may be there to answer it. The
// work in hand finishes first, and what the window owns is freed as the
// program returns from its event loop, the temporary folder of external
// editing with it. The watch lives as long as Owner.
void EndOnRequest(QObject *Owner);
