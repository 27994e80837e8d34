// A simulated board on a pseudo-terminal, reached through port 3 the way the panel reaches a
// real one: port 3 names a symlink in a private folder, every other port a missing device.
#pragma once

#include "link/portnaming.h"
#include "sim/simulatedboard.h"

#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// The bytes of every request the board has received, in order.
inline QList<QByteArray> requestBytes(const SimulatedBoard &board)
{
    QList<QByteArray> all;
    for (const BoardRequest &request : board.requests())
        all << request.bytes;
    return all;
}

// The data bytes of each request the board received, "20 00 80".
inline QStringList dataBytesReceived(const SimulatedBoard &board)
{
    QStringList requests;
    for (const QByteArray &request : requestBytes(board))
        requests << QString::fromLatin1(request.mid(4).toHex(' ').toUpper());
    return requests;
}

class BoardFixture
{
public:
    static constexpr int BoardPort = 3;

    BoardFixture() : board(std::make_unique<SimulatedBoard>(linkPath())) {}

    QString linkPath() const { return folder.filePath(QStringLiteral("ttyPIO")); }

    PortNamer portNamer() const
    {
        const QString boardPath = linkPath();
        const QString missing = folder.filePath(QStringLiteral("ttyMissing%1"));
        return [boardPath, missing](int port) {
            return port == BoardPort ? boardPath : missing.arg(port);
        };
    }

    QTemporaryDir folder;
    std::unique_ptr<SimulatedBoard> board;
};
