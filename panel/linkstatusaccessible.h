// The status area as assistive technology sees it: one read-only, multi-line text that can take
// the focus, read through the text interface (a label has none); the label inside it is not
// shown as an object of its own, so that nothing is read twice.
#pragma once

// Registers the accessible interface of LinkStatusArea with Qt, once per program.
void installLinkStatusAccessible();
