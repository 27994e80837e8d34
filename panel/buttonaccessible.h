// The panel's buttons (the channels and the refresh button) as assistive technology sees them: a
// push button with its name, description and help, whose press is offered only while a press
// would be taken. While a box holds the window, the panel refuses every press, so the button
// offers none then, and a press asked for over the accessibility bus is answered as failed rather
// than as done.
#pragma once

// Registers the accessible interface of ChannelButton and WrappingButton with Qt, once per program.
void installButtonAccessible();
