// A PIO board on a pseudo-terminal, for the demo and the tests: it takes 7-byte requests
// (01 3F 3F FC and the data bytes of ports B, C and D), keeps their data bytes as its output
// latches and answers each one after a short delay with eight bytes: the input states of B, C
// and D, the latches of B, C and D, and two status bytes. It serves from a thread of its own,
// so it answers while the panel's thread is blocked. Each request is noted with the line settings
// in force on the terminal when it came, so that a test sees what the far side really set.
//
// It reads and writes the wire with its own constants, not with the panel's protocol unit
// (pioprotocol.h), on purpose: a mistake there must show up as a board that does not understand
// the panel, not be shared by both sides and hidden from the tests.
#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

struct BoardInputs
{
    std::uint8_t b = 0;
    std::uint8_t c = 0;
    std::uint8_t d = 0;
    bool operator==(const BoardInputs &) const = default;
};

// A loopback cable of a test jig: the input bit `inBit` of port `inPort` reads what the output
// latch bit `outBit` of port `outPort` holds ("B5=C0": output B5 drives input C0).
struct BoardWire
{
    char outPort = 'B';
    int outBit = 0;
    char inPort = 'B';
    int inBit = 0;
    bool operator==(const BoardWire &) const = default;
};

// "B5=C0,B4=C1": ports B, C, D and bits 0 to 7; nothing for anything else.
std::optional<std::vector<BoardWire>> parseBoardWiring(const QString &text);

struct BoardRequest
{
    std::chrono::system_clock::time_point receivedAt;
    QByteArray bytes;
    QString lineSettings; // as the line was set when the request came: "57600 8N1"
};

class SimulatedBoard
{
public:
    static constexpr int DefaultReplyLength = 8;
    static constexpr std::chrono::milliseconds DefaultReplyDelay{5};

    // What to answer to request number n (counting from 0); nullopt gives the usual reply.
    using ReplyScript =
        std::function<std::optional<QByteArray>(int requestNumber, const QByteArray &request)>;

    // Opens a pseudo-terminal; with a link path, also a symlink to its device there.
    explicit SimulatedBoard(QString linkPath = {});
    ~SimulatedBoard();
    SimulatedBoard(const SimulatedBoard &) = delete;
    SimulatedBoard &operator=(const SimulatedBoard &) = delete;

    QString devicePath() const;
    // The symlink if there is one, else the device: the path a port number should name.
    QString portPath() const;

    void setInputs(BoardInputs inputs);
    // Inputs for successive requests, cycling; replaces setInputs until cleared.
    void setInputSequence(std::vector<BoardInputs> sequence);
    void setReplyLength(int length);
    void setReplyDelay(std::chrono::milliseconds delay);
    void setSilent(bool silent);
    // Inputs that follow output latches, on top of the inputs set; a wired input takes a new latch
    // value only `settle` after the request that set it, as a relay that switches late.
    void setWiring(std::vector<BoardWire> wiring, std::chrono::milliseconds settle = std::chrono::milliseconds(0));
    void setReplyScript(ReplyScript script);
    // Bytes no request asked for, now or after a delay (a late tail of a reply, a flood).
    void sendUnsolicited(const QByteArray &bytes, std::chrono::milliseconds after = std::chrono::milliseconds(0));

    // The device vanishes (as a USB adapter pulled out) and, later, comes back at the same link.
    void unplug();
    void plugIn();

    std::vector<BoardRequest> requests() const;
    int requestCount() const;
    bool waitForRequests(int count, std::chrono::milliseconds timeout) const;
    QByteArray latches() const;

    void setLogSink(std::function<void(const QString &line)> sink);

    static QByteArray reply(BoardInputs inputs, const QByteArray &latches, int length);

private:
    struct PendingReply
    {
        std::chrono::steady_clock::time_point due;
        QByteArray bytes;
    };

    void openTerminal();
    void closeTerminal();
    void serve();
    void wake() const;
    void takeRequestBytes(const QByteArray &bytes, std::unique_lock<std::mutex> &lock);
    void handleRequest(const QByteArray &request, std::unique_lock<std::mutex> &lock);
    void schedule(const QByteArray &bytes, std::chrono::milliseconds after);
    void log(const QString &line, std::unique_lock<std::mutex> &lock);
    BoardInputs currentInputs();
    BoardInputs wiredInputs(BoardInputs inputs) const;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_requestArrived;
    QString m_linkPath;
    QString m_devicePath;
    int m_masterFd = -1;
    int m_slaveFd = -1; // held so that the terminal lives while no panel has it open
    int m_wakeFd = -1;
    bool m_stopping = false;

    BoardInputs m_inputs;
    std::vector<BoardInputs> m_inputSequence;
    int m_replyLength = DefaultReplyLength;
    std::chrono::milliseconds m_replyDelay = DefaultReplyDelay;
    bool m_silent = false;
    ReplyScript m_script;
    std::function<void(const QString &)> m_logSink;

    QByteArray m_latches = QByteArray(3, '\0');
    // What the wired inputs saw before the latest latches, and since when those hold.
    QByteArray m_settledLatches = QByteArray(3, '\0');
    std::chrono::steady_clock::time_point m_latchedAt;
    std::vector<BoardWire> m_wiring;
    std::chrono::milliseconds m_wireSettle{0};
    QByteArray m_incoming;
    QByteArray m_outgoing;
    std::deque<PendingReply> m_pendingReplies;
    std::vector<BoardRequest> m_requests;

    std::thread m_thread;
};
