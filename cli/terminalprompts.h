// velunka-cli's prompts to the operator on a terminal: each prompt a line on stderr with the hint
// to press Enter, one at a time (a station's prompts wait in turn, each marked with its socket),
// and the Enter that follows answers the one shown; the end of the input is said, for nothing can
// answer a prompt after it. stdin is read on a thread of its own, only
// while a prompt is shown, so that the main thread's event loop, and with it the stop signals,
// never waits for the keyboard.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class TerminalPrompts : public QObject
{
    Q_OBJECT

public:
    // `marked`: each line begins with its socket ("[2] "), as a station's lines do.
    explicit TerminalPrompts(bool marked, QObject *parent = nullptr);
    ~TerminalPrompts() override;

    // The prompt of a socket's step; shown at once unless another is shown.
    void ask(int socket, const QString &stepTitle, const QString &text);
    // A socket that ended asks nothing any more.
    void drop(int socket);

    // "Schritt 2: Einlegen – Prüfling einlegen und Klemme schließen (weiter mit Enter)"
    static QString promptLine(const QString &stepTitle, const QString &text);

signals:
    // The operator pressed Enter for this socket's prompt.
    void answered(int socket);
    // The input ended while a prompt waited (Ctrl+D, a scanner's EOT): no prompt can be answered.
    void inputEnded();

private:
    struct Prompt
    {
        int socket;
        QString line;
    };
    class LineReader;

    void showNext();
    void lineRead();

    const bool m_marked;
    QList<Prompt> m_waiting; // the first is shown while m_shown
    bool m_shown = false;
    std::shared_ptr<LineReader> m_reader;
};
