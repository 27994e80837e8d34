#include "panel/linkstatusarea.h"

#include "panel/keyboardfocus.h"
#include "panel/linkstatusaccessible.h"
#include "protocol/pioprotocol.h"
#include "boardactions/leftonoutputs.h"
#include "link/seriallink.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>

LinkStatusArea::LinkStatusArea(SerialLink &link, QWidget *parent)
    : QFrame(parent), m_link(link), m_leftOn(LeftOnOutputs::of(link)), m_text(new QLabel(this))
{
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
    installLinkStatusAccessible();
    setAccessibleName(LinkStatusAccessibleName);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_text->setWordWrap(true);
    m_text->setTextFormat(Qt::PlainText);
    connect(&link, &SerialLink::statusChanged, this, &LinkStatusArea::refresh);
    connect(&m_leftOn, &LeftOnOutputs::changed, this, &LinkStatusArea::refresh);
    // The request's lines go on screen inside the wait for the reply, while the event loop stands
    // still, rather than after the reply, together with the reply's lines.
    connect(&link, &SerialLink::waitingForReply, this, [this] {
        if (m_text->isVisible())
            m_text->repaint();
    });
    refresh();
}

// The area has one fixed place on the window, so its text simply fills it. No layout: one would ask
// the word-wrapping label for its size hints again after every exchange, which costs more than
// drawing the text.
void LinkStatusArea::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    m_text->setGeometry(contentsRect().marginsRemoved(QMargins(6, 4, 6, 4)));
}

void LinkStatusArea::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    if (hasKeyboardFocus(this)) {
        QPainter painter(this);
        drawKeyboardFocusFrame(painter, contentsRect());
    }
}

void LinkStatusArea::keyPressEvent(QKeyEvent *event)
{
    const bool menuKey = event->key() == Qt::Key_Menu && event->modifiers() == Qt::NoModifier;
    const bool shiftF10 = event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier;
    if (!menuKey && !shiftF10) {
        QFrame::keyPressEvent(event);
        return;
    }
    // The same road as a right click; where the window system makes a context-menu event of the
    // menu key itself, the menu is open by the time the key arrives, and the menu takes it.
    const QPoint at = rect().center();
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, mapToGlobal(at), event->modifiers());
    QCoreApplication::sendEvent(this, &menu);
    event->accept();
}

void LinkStatusArea::setLogStopped(const QString &reason)
{
    m_logStopReason = reason;
    refresh();
}

void LinkStatusArea::setRememberedPortIgnored(const QString &reason)
{
    m_rememberedPortIgnored = reason;
    refresh();
}

void LinkStatusArea::setCommandRunning(bool running)
{
    m_commandRunning = running;
    refresh();
}

QString LinkStatusArea::statusText() const
{
    return m_text->text();
}

void LinkStatusArea::refresh()
{
    QString state;
    if (m_link.isOpen())
        state = QStringLiteral("geöffnet");
    else if (m_link.lastOpenFailure() != OpenFailure::None)
        state = QStringLiteral("nicht geöffnet – ") + m_link.lastOpenFailureText();
    else if (m_link.lostDevice())
        state = QStringLiteral("geschlossen – die Verbindung zum Gerät ist abgebrochen");
    else
        state = QStringLiteral("geschlossen");

    // A flood would not fit the area; its first bytes and its size tell enough.
    const auto shown = [](const QByteArray &bytes) {
        constexpr qsizetype shownBytes = 16;
        if (bytes.isEmpty())
            return QStringLiteral("–");
        if (bytes.size() <= shownBytes)
            return hexBytes(bytes);
        return QStringLiteral("%1 … (%2 Bytes)").arg(hexBytes(bytes.left(shownBytes))).arg(bytes.size());
    };
    // Beyond the port in words: a port on another machine with the address it reached; a device
    // given by name with the path it means where that differs (ttyUSB0: /dev/ttyUSB0), and a
    // stable name (/dev/serial/by-id/…) also with the device it leads to now.
    QString port = QStringLiteral("Schnittstelle %1").arg(portInWords(m_link.port(), m_link.deviceName()));
    if (m_link.port().networkAddress()) {
        if (const QString peer = m_link.connectedTo(); !peer.isEmpty())
            port += QStringLiteral(" (verbunden mit %1)").arg(peer);
    } else if (!m_link.port().isNumber()) {
        QStringList where;
        if (m_link.deviceName() != m_link.port().text())
            where << m_link.deviceName();
        const QFileInfo device(m_link.deviceName());
        if (device.isSymLink()) {
            const QString target = device.canonicalFilePath();
            where << QStringLiteral("→ %1").arg(target.isEmpty() ? QStringLiteral("nicht vorhanden") : target);
        }
        if (!where.isEmpty())
            port += QStringLiteral(" (%1)").arg(where.join(QLatin1Char(' ')));
    }
    QStringList lines = {
        port,
        QStringLiteral("Zustand: %1").arg(state),
        QStringLiteral("Einstellung: %1").arg(m_link.lineSettingsText()),
        QStringLiteral("Gesendet: %1 Bytes, empfangen: %2 Bytes").arg(m_link.bytesSent()).arg(m_link.bytesReceived()),
        QStringLiteral("Letzte Anfrage: %1").arg(shown(m_link.lastRequest())),
        QStringLiteral("Letzte Antwort: %1").arg(shown(m_link.lastReply())),
    };
    if (const QString outputsOn = m_leftOn.warningHere(); !outputsOn.isEmpty() && !m_commandRunning)
        lines << outputsOn;
    // A port left behind keeps its warning, with its name, until the all-off request reaches it.
    lines << m_leftOn.warningsElsewhere();
    if (!m_logStopReason.isEmpty())
        lines << QStringLiteral("Protokoll angehalten: %1").arg(m_logStopReason);
    if (!m_rememberedPortIgnored.isEmpty())
        lines << QStringLiteral("Gespeicherte Schnittstelle nicht verwendet – %1").arg(m_rememberedPortIgnored);
    const QString text = lines.join(QLatin1Char('\n'));
    if (text == m_text->text())
        return;
    const QString before = m_text->text();
    m_text->setText(text);
    if (QAccessible::isActive()) {
        QAccessibleTextUpdateEvent changed(this, 0, before, text);
        QAccessible::updateAccessibility(&changed);
    }
}
