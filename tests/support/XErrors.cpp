/*
 * Installs a process-wide Xlib error handler that drops each error event.
 */
#include "support/XErrors.h"

#include <X11/Xlib.h>

namespace quorl::test
{
void ignoreXErrors()
{
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
}
} // namespace quorl::test
