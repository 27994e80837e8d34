// The port that the operator chose in the window, kept in the user's configuration
// (~/.config/Velunka/velunka.conf) for the next start.
#pragma once

#include "portchoice.h"

#include <optional>

// None when nothing is kept or what is kept is no valid port.
std::optional<PortChoice> rememberedPort();
void rememberPort(const PortChoice &choice);
