// The real window on a simulated board: port 3 reaches the board's pseudo-terminal.
#pragma once

#include "tests/support/boardfixture.h"
#include "tests/support/expectedchannels.h"
#include "assets/buttonimages.h"
#include "panel/channelbutton.h"
#include "panel/form1.h"
#include "panel/linkstatusarea.h"
#include "link/seriallink.h"

#include <QTest>
#include <memory>

class PanelFixture
{
public:
    BoardFixture board;
    std::unique_ptr<SerialLink> link;
    std::unique_ptr<Form1> form; // goes before the link it uses

    // Makes the link and the window, as the program's start-up does.
    Form1 &make(PortNamer namer = {})
    {
        form.reset();
        link = std::make_unique<SerialLink>(namer ? std::move(namer) : board.portNamer());
        form = std::make_unique<Form1>(*link);
        return *form;
    }

    // Makes them and runs start-up; boxes of start-up need a BoxAnswerer made before.
    Form1 &start(PortNamer namer = {})
    {
        make(std::move(namer)).start();
        return *form;
    }

    // A port 3 whose device does not exist.
    PortNamer missingBoard() const
    {
        const QString missing = board.folder.filePath(QStringLiteral("ttyNothing"));
        return [missing](int) { return missing; };
    }

    ChannelButton *button(const char *name) const
    {
        return form->findChild<ChannelButton *>(QLatin1String(name));
    }
};

inline bool sameImage(const QPixmap &shown, const QImage &expected)
{
    return shown.toImage().convertToFormat(QImage::Format_RGB32) == expected.convertToFormat(QImage::Format_RGB32);
}

inline bool showsDark(const ChannelButton *button)
{
    return sameImage(button->faceImage(), darkButtonImage());
}

inline bool showsLight(const ChannelButton *button)
{
    return sameImage(button->faceImage(), lightButtonImage());
}

// The channels whose face is dark, by name, in channel order.
inline QStringList darkChannels(const Form1 &form)
{
    QStringList dark;
    for (int index = 1; index <= Expected::ChannelCount; ++index) {
        const ChannelButton *button = form.channelButton(index);
        if (showsDark(button))
            dark << Expected::channelNameAt(index);
        else if (!showsLight(button))
            dark << QStringLiteral("%1(neither light nor dark)").arg(Expected::channelNameAt(index));
    }
    return dark;
}

// The status area's line that starts with the label, whole.
inline QString statusLine(const Form1 &form, const char *label)
{
    const QString prefix = QLatin1String(label) + QStringLiteral(": ");
    for (const QString &line : form.statusArea()->statusText().split(QLatin1Char('\n')))
        if (line.startsWith(prefix))
            return line;
    return QStringLiteral("(no line %1)").arg(QLatin1String(label));
}
