#pragma once

typedef struct _XDisplay Display;

namespace vorlune::x11 {

// Xlib's default error handler ends the process. Errors on the displays the
// layer opened itself (a monitor unplugged between two requests, a window
// destroyed by its owner) are ignored instead; others go to the handler that
// was there before.
void ignoreErrorsOn(Display *display);
void stopIgnoringErrorsOn(Display *display);

} // namespace vorlune::x11
