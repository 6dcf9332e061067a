#pragma once

namespace quorl::test
{
// Has X errors ignored, as JUCE's standalone apps do. On a bare virtual display no window manager
// has created the atoms JUCE names in a window's properties, and Xlib's default handler would end
// the test program at the first such error.
void ignoreXErrors();
} // namespace quorl::test
