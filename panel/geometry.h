// Window positions and sizes are kept in twips; on screen they are logical pixels at 96 dpi.
#pragma once

#include <QRect>
#include <cmath>

inline constexpr int TwipsPerPixel = 15;

inline int twipsToPixels(int twips)
{
    return int(std::lround(double(twips) / TwipsPerPixel));
}

inline QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}
