// The serial link's status area on the window: port and device, open or not (and why not),
// line settings, bytes sent and received, the last request and reply in hex, and, after a pulse
// that failed half-way, which output may still be switched on (also at a port the panel has left); when the log of exchanges has
// stopped, why; and when the remembered port was none, why not. It takes the keyboard focus,
// read-only; assistive technology reads its text.
#pragma once

#include <QFrame>
#include <QString>

class LeftOnOutputs;
class QLabel;
class SerialLink;

class LinkStatusArea : public QFrame
{
    Q_OBJECT

public:
    explicit LinkStatusArea(SerialLink &link, QWidget *parent = nullptr);

    QString statusText() const;

    // While a command runs, its own on-request is no warning.
    void setCommandRunning(bool running);
    // The log of exchanges has stopped writing; the area says so and why.
    void setLogStopped(const QString &reason);
    // The remembered port was no port and port 3 was taken instead; the area says why until the
    // operator chooses a port (an empty reason).
    void setRememberedPortIgnored(const QString &reason);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // The menu key and Shift+F10 ask for the context menu, as anywhere on the desktop.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refresh();

    const SerialLink &m_link;
    const LeftOnOutputs &m_leftOn;
    QLabel *m_text;
    bool m_commandRunning = false;
    QString m_logStopReason;
    QString m_rememberedPortIgnored;
};

inline const QString LinkStatusAccessibleName = QStringLiteral("Verbindung");
