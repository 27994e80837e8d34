// The port that the operator chose in the window, kept in the user's configuration
// (~/.config/Velunka/velunka.conf) for the next start.
#pragma once

#include "link/portchoice.h"

#include <optional>

// None when nothing is kept. Raises VelunkaError 380 when what is kept is no port (edited by hand,
// or bytes that are no text: a number out of range, a name with control characters).
std::optional<PortChoice> rememberedPort();
void rememberPort(const PortChoice &choice);
