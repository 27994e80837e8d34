// The panel's icon for its windows, from the PNGs drawn at build time (see paneliconart.h).
#pragma once
#include <QIcon>
QIcon panelIcon();
