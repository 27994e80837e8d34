// A simulated board on a pseudo-terminal, reached through port 3 the way the panel reaches a
// real one: port 3 names a symlink in a private folder, every other port a missing device.
#pragma once

#include "link/portnaming.h"
#include "sim/simulatedboard.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

// The bytes of every request the board has received, in order.
inline QList<QByteArray> requestBytes(const SimulatedBoard &board)
{
    QList<QByteArray> all;
    for (const BoardRequest &request : board.requests())
        all << request.bytes;
    return all;
}

// Every request the board has taken in of all that was written to its line up to now, as a program
// that has ended left them: bytes keep their order on the line, so once a request that the test
// writes itself after them has come through, all of them have. The test's own requests are not
// listed. For a board whose device is there (not unplugged).
inline QList<QByteArray> requestsTakenInSoFar(const SimulatedBoard &board)
{
    // A request no program sends: the board answers it like any other, and nobody reads that.
    const QByteArray own = QByteArray::fromHex("013F3FFCA5A55A");
    const qsizetype ownBefore = requestBytes(board).count(own);
    const int line = ::open(QFile::encodeName(board.devicePath()).constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (line < 0)
        return {QByteArrayLiteral("(the board's line could not be opened)")};
    const bool written = ::write(line, own.constData(), size_t(own.size())) == own.size();
    ::close(line);
    if (!written)
        return {QByteArrayLiteral("(the board's line could not be written)")};
    QList<QByteArray> all = requestBytes(board);
    for (int tries = 0; all.count(own) == ownBefore && tries < 100; ++tries) {
        board.waitForRequests(int(all.size()) + 1, std::chrono::milliseconds(100));
        all = requestBytes(board);
    }
    if (all.count(own) == ownBefore)
        return all << QByteArrayLiteral("(the test's own request did not come through)");
    all.removeAll(own);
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
