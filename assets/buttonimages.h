// The light and the dark channel-button image, embedded in the program; one copy of each.
#pragma once
#include <QImage>
const QImage &lightButtonImage();   // face and disabled-state image
const QImage &darkButtonImage();    // pressed-state image, and the face of a set input
