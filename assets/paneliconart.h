// The panel's icon: the grey face of a channel button with its white "Ein", on a square canvas of
// 256 units. One drawing gives both the scalable SVG and the PNGs of every size, and the window's
// icon is made from the same PNGs.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPainterPath>

namespace PanelIconArt {

inline constexpr int Canvas = 256;

struct Shape
{
    QPainterPath path; // in canvas units; its fill rule is the one to fill it with
    QColor colour;
};

// Back to front: the dark rim, the light face, the white edge along its top, the letters.
QList<Shape> shapes();

// Where the letters lie on the canvas, filled with their fill rule (the counter of the n is open).
QPainterPath letters();

// The icon at size x size pixels, antialiased, transparent around the face.
QImage render(int size);

// The same drawing as an SVG document, with its path data in canvas units.
QByteArray svg();

} // namespace PanelIconArt
