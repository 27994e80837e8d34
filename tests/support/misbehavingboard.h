// The ways a board answers badly that the tests of velunka-cli's commands and of its test plans
// share, each set up on the simulated board here once: replies missing or cut short, and bytes no
// request asked for (noise, a flood, a late tail). Where a reply is scripted it is the board's
// usual one, with the inputs given; the rest of the board's answers stay as they were.
#pragma once

#include "sim/simulatedboard.h"

#include <QByteArray>
#include <QMetaType>

#include <chrono>
#include <optional>

enum class Misbehaviour {
    None,
    Silent,             // no reply at all
    RepliesOfLength,    // every reply `count` bytes long: shorter or longer than the board's eight
    FirstReplyShort,    // the first reply two bytes (00 00), the later ones whole
    FirstReplyMissing,  // no first reply, the later ones whole
    SecondReplyMissing, // the first reply whole, no second, the later ones whole
    SilentAfterFirst,   // the first reply whole, then none
    NoiseInFirstReply,  // three bytes 0x55 right behind the first reply, within its wait
    FloodInFirstReply,  // 2000 bytes 0x55 right behind the first reply: more than the input buffer holds
    FloodInSecondReply, // the same behind the second reply
    StrayBytesInWait,   // `count` bytes 0x55, 200 ms after the first request: well after its reply was read
    FloodWithSecondReply, // `count` bytes 0x55, 10 ms after the second request: with its reply
    LateReplyTail,      // the first reply's first three bytes on time, the other five 150 ms later
    EveryReplyLate,     // every reply 150 ms after its request, 50 ms after the reply wait
};
Q_DECLARE_METATYPE(Misbehaviour)

inline void misbehave(SimulatedBoard &board, Misbehaviour misbehaviour, BoardInputs inputs = {}, int count = 0)
{
    using namespace std::chrono_literals;
    const auto usual = [inputs](const QByteArray &request) { return SimulatedBoard::reply(inputs, request.mid(4, 3), 8); };
    // The reply to request `which` (from 0) as `make` has it; every other one as usual.
    const auto onlyReply = [&board](int which, auto make) {
        board.setReplyScript([which, make](int number, const QByteArray &request) -> std::optional<QByteArray> {
            return number == which ? std::optional<QByteArray>(make(request)) : std::nullopt;
        });
    };
    // Bytes that come `after` request `which`, on the board's own clock.
    const auto unaskedAfter = [&board](int which, const QByteArray &bytes, std::chrono::milliseconds after) {
        board.setReplyScript([&board, which, bytes, after](int number, const QByteArray &) -> std::optional<QByteArray> {
            if (number == which)
                board.sendUnsolicited(bytes, after);
            return std::nullopt;
        });
    };
    board.setInputs(inputs);
    switch (misbehaviour) {
    case Misbehaviour::None:
        break;
    case Misbehaviour::Silent:
        board.setSilent(true);
        break;
    case Misbehaviour::RepliesOfLength:
        board.setReplyLength(count);
        break;
    case Misbehaviour::FirstReplyShort:
        onlyReply(0, [](const QByteArray &) { return QByteArray(2, '\0'); });
        break;
    case Misbehaviour::FirstReplyMissing:
        onlyReply(0, [](const QByteArray &) { return QByteArray(); });
        break;
    case Misbehaviour::SecondReplyMissing:
        onlyReply(1, [](const QByteArray &) { return QByteArray(); });
        break;
    case Misbehaviour::SilentAfterFirst:
        board.setReplyScript([](int number, const QByteArray &) -> std::optional<QByteArray> {
            return number == 0 ? std::nullopt : std::optional<QByteArray>(QByteArray());
        });
        break;
    case Misbehaviour::NoiseInFirstReply:
        onlyReply(0, [usual](const QByteArray &request) { return usual(request) + QByteArray(3, '\x55'); });
        break;
    case Misbehaviour::FloodInFirstReply:
        onlyReply(0, [usual](const QByteArray &request) { return usual(request) + QByteArray(2000, '\x55'); });
        break;
    case Misbehaviour::FloodInSecondReply:
        onlyReply(1, [usual](const QByteArray &request) { return usual(request) + QByteArray(2000, '\x55'); });
        break;
    case Misbehaviour::StrayBytesInWait:
        unaskedAfter(0, QByteArray(count, '\x55'), 200ms);
        break;
    case Misbehaviour::FloodWithSecondReply:
        unaskedAfter(1, QByteArray(count, '\x55'), 10ms);
        break;
    case Misbehaviour::LateReplyTail:
        board.setReplyScript([&board, usual](int number, const QByteArray &request) -> std::optional<QByteArray> {
            if (number != 0)
                return std::nullopt;
            const QByteArray full = usual(request);
            board.sendUnsolicited(full.mid(3), 150ms);
            return full.left(3);
        });
        break;
    case Misbehaviour::EveryReplyLate:
        board.setReplyDelay(150ms);
        break;
    }
}
