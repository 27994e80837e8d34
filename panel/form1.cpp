#include "panel/form1.h"

#include "link/boardline.h"
#include "assets/buttonimages.h"
#include "panel/channelbutton.h"
#include "protocol/channels.h"
#include "widgets/enterpressesbutton.h"
#include "common/exchangelog.h"
#include "panel/failurereport.h"
#include "boardactions/inputrefresh.h"
#include "boardactions/leftonoutputs.h"
#include "panel/buttonaccessible.h"
#include "panel/closerequestwatch.h"
#include "panel/keyrepeatfilter.h"
#include "panel/linkstatusarea.h"
#include "errors/velunkaerror.h"
#include "link/portlisting.h"
#include "panel/portmemory.h"
#include "boardactions/pulsecommands.h"
#include "link/seriallink.h"
#include "widgets/toolkittexts.h"
#include "panel/windowlayout.h"
#include "panel/wrappingbutton.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QInputDialog>
#include <QMenu>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

Form1::Form1(SerialLink &link, QWidget *parent)
    : QWidget(parent),
      m_link(&link),
      m_lightImage(QPixmap::fromImage(lightButtonImage())),
      m_darkImage(QPixmap::fromImage(darkButtonImage()))
{
    installButtonAccessible();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Formular1"));
    // The controls stand on a canvas of the window's size, in a scroll area that shows scroll
    // bars only where the screen is too small for the window.
    const QSize clientSize = WindowLayout::pixelRect(WindowLayout::client).size();
    auto *canvas = new QWidget;
    canvas->setFixedSize(clientSize);
    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setFocusPolicy(Qt::NoFocus);
    m_scrollArea->setWidget(canvas);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scrollArea);
    setFixedSize(clientSize);

    m_statusArea = new LinkStatusArea(*m_link, canvas);
    m_statusArea->setObjectName(QStringLiteral("XMComm5"));
    m_statusArea->setGeometry(WindowLayout::pixelRect(WindowLayout::statusArea));
    m_statusArea->setToolTip(PortMenuHint);
    m_statusArea->setAccessibleDescription(PortMenuKeysHint);
    m_statusArea->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_statusArea, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &position) { openPortMenu(m_statusArea->mapToGlobal(position)); });

    auto *enterPresses = new EnterPressesButton(this);
    for (const Channel &channel : channelTable) {
        const QString name = QString::fromLatin1(channel.name);
        auto *button = new ChannelButton(name, m_lightImage, m_darkImage, canvas);
        button->setGeometry(WindowLayout::channelButtonRect(channel));
        const QString description = QStringLiteral("Kanal %1: Port %2, Bit %3").arg(name).arg(QLatin1Char(channel.port)).arg(channel.bit);
        button->setToolTip(description);
        button->setAccessibleName(description);
        const auto command = pulseCommandFor(name);
        // What a press does, for assistive technology (its help text) and Shift+F1.
        button->setWhatsThis(command ? PulseChannelHelp.arg(name) : QuietChannelHelp);
        if (command)
            connect(button, &QAbstractButton::clicked, this, [this, command = *command] { pulse(command); });
        button->installEventFilter(enterPresses);
        m_channelButtons.at(std::size_t(channelIndex(channel) - 1)) = button;
    }

    m_refreshButton = new WrappingButton(RefreshButtonCaption, canvas);
    m_refreshButton->setObjectName(QStringLiteral("PIOAusgabeX"));
    m_refreshButton->setGeometry(WindowLayout::pixelRect(WindowLayout::refreshButton));
    m_refreshButton->installEventFilter(enterPresses);
    connect(m_refreshButton, &QAbstractButton::clicked, this, &Form1::refreshInputs);

    // The status area first, then the channels in the order of their index, then the refresh
    // button.
    QWidget *previous = m_statusArea;
    for (ChannelButton *next : m_channelButtons) {
        setTabOrder(previous, next);
        previous = next;
    }
    setTabOrder(previous, m_refreshButton);

    // F5 refreshes, as in every program that shows something it can read again; the port
    // chooser, which a right click opens, is one key press away from anywhere.
    connect(new QShortcut(QKeySequence(Qt::Key_F5), this), &QShortcut::activated, m_refreshButton, &QAbstractButton::click);
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P), this), &QShortcut::activated, this,
            [this] { openPortMenu(m_statusArea->mapToGlobal(m_statusArea->rect().center())); });

    // A held key presses once, in the window and in its boxes alike.
    QCoreApplication::instance()->installEventFilter(new KeyRepeatFilter(this));
    // The toolkit drops a close that the window system asks for while a box holds the window.
    auto *closeRequests = new CloseRequestWatch(this);
    connect(closeRequests, &CloseRequestWatch::requested, this, [this] {
        if (QApplication::activeModalWidget())
            wantClose();
    }, Qt::QueuedConnection);

    connectDataLossWarning();
    // The box that the reply will fill is made while the panel waits for the reply.
    connect(m_link, &SerialLink::waitingForReply, this, [this] { prepareMessageBox(this, PanelTitle, {}); });
}

Form1::~Form1() = default;

void Form1::connectDataLossWarning()
{
    connect(m_link, &SerialLink::commEvent, this, [this](std::int32_t code) { warnOfDataLoss(code, this); });
}

void Form1::fitToScreen()
{
    const QScreen *shownOn = screen();
    if (!shownOn)
        return;
    const QSize clientSize = WindowLayout::pixelRect(WindowLayout::client).size();
    // Leave room for the title bar, which the window system adds outside the client area.
    const QSize room = shownOn->availableGeometry().size()
                       - QSize(0, style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this));
    if (clientSize.width() <= room.width() && clientSize.height() <= room.height())
        return;
    setMinimumSize(QSize(160, 120).boundedTo(room));
    setMaximumSize(clientSize);
    resize(clientSize.boundedTo(room));
}

void Form1::start()
{
    // The boxes of Load and every dialog of the window speak German, Qt's own buttons included.
    useGermanToolkitTexts();
    fitToScreen();
    load();
    show();
}

void Form1::load()
{
    const auto [port, rememberedPassedOver] = startPortAndWhy();
    m_statusArea->setRememberedPortIgnored(rememberedPassedOver);
    runTrapped(
        *m_link, this,
        [this, port] {
            m_link->setPort(port);
            m_link->setLineSettings(QString::fromLatin1(BoardLine::Settings));
            m_link->setOpen(true);
        },
        [this](std::int32_t number, const QString &text) { noteReportedError(number, text); });
}

PortChoice Form1::startPort() const
{
    return startPortAndWhy().first;
}

std::pair<PortChoice, QString> Form1::startPortAndWhy() const
{
    const PortChoice standard = PortChoice::number(BoardLine::PortNumber);
    if (m_commandLinePort)
        return {*m_commandLinePort, {}};
    try {
        if (const auto remembered = rememberedPort())
            return {*remembered, {}};
    } catch (const VelunkaError &error) {
        return {standard, error.description()};
    }
    return {standard, {}};
}

void Form1::choosePort(const PortChoice &port)
{
    m_statusArea->setRememberedPortIgnored({});
    // An output left on stays with the board on this port: switched off before the panel leaves it.
    if (!(port == m_link->port()))
        LeftOnOutputs::of(*m_link).switchOffBeforeLeaving();
    m_link->closeBecause(QStringLiteral("andere Schnittstelle gewählt: %1").arg(port.text()));
    m_link->setPort(port);
    rememberPort(port);
}

void Form1::openPortMenu(const QPoint &globalPosition)
{
    delete m_portMenu;
    m_portMenu = new QMenu(this);
    m_portMenu->setObjectName(QStringLiteral("portMenu"));
    auto *group = new QActionGroup(m_portMenu);
    const auto offer = [&](const QString &text, const PortChoice &port) {
        QAction *action = m_portMenu->addAction(text);
        action->setCheckable(true);
        action->setChecked(port == m_link->port());
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, port] { choosePort(port); });
    };
    const PortChoice standard = PortChoice::number(BoardLine::PortNumber);
    offer(QStringLiteral("Schnittstelle %1 (Standard)").arg(standard.text()), standard);
    for (const SerialPortEntry &entry : availableSerialPorts())
        offer(serialPortLine(entry), PortChoice::device(entry.device));
    if (!group->checkedAction() && m_link->port() != standard)
        offer(QStringLiteral("Schnittstelle %1").arg(m_link->port().text()), m_link->port());
    m_portMenu->addSeparator();
    connect(m_portMenu->addAction(OtherPortEntry), &QAction::triggered, this, &Form1::askForOtherPort);
    m_portMenu->popup(globalPosition);
}

void Form1::askForOtherPort()
{
    QInputDialog dialog(this);
    dialog.setObjectName(QStringLiteral("otherPortDialog"));
    dialog.setWindowTitle(OtherPortTitle);
    dialog.setLabelText(OtherPortLabel);
    dialog.setTextValue(m_link->port().text());
    if (dialog.exec() != QDialog::Accepted)
        return;
    runTrapped(
        *m_link, this, [&] { choosePort(parsePortChoice(dialog.textValue())); },
        [this](std::int32_t number, const QString &text) { noteReportedError(number, text); });
}

void Form1::setExchangeLog(ExchangeLog *log)
{
    m_log = log;
    // The data-loss box blocks until it is answered: the log hears the link's event first, when
    // it happens, and the box comes up after it as before.
    disconnect(m_link, &SerialLink::commEvent, this, nullptr);
    log->follow(*m_link);
    connectDataLossWarning();
    connect(log, &ExchangeLog::stopped, m_statusArea, &LinkStatusArea::setLogStopped);
}

void Form1::noteReportedError(std::int32_t number, const QString &text)
{
    if (m_log)
        m_log->errorReported(number, text);
}

ChannelButton *Form1::channelButton(int channelIndex) const
{
    return m_channelButtons.at(std::size_t(channelIndex - 1));
}

void Form1::inform(const QString &text)
{
    // A close asked for: what is left of the command runs without the operator.
    if (m_closeWanted)
        return;
    showMessageBox(this, PanelTitle, text);
}

void Form1::prepareToInform(const QString &text)
{
    // What has changed on the window (the faces, the status area) is painted now: widgets ask for
    // their repaint with one update request to the window, which the stopped event loop would
    // deliver only with the box.
    QCoreApplication::sendPostedEvents(this, QEvent::UpdateRequest);
    if (m_closeWanted)
        return;
    prepareMessageBox(this, PanelTitle, text);
}

void Form1::showLightFace(int channelIndex)
{
    ChannelButton *button = channelButton(channelIndex);
    button->setFaceImage(button->disabledImage());
}

void Form1::showDarkFace(int channelIndex)
{
    ChannelButton *button = channelButton(channelIndex);
    button->setFaceImage(button->pressedImage());
}

void Form1::showInputsRead()
{
    for (ChannelButton *button : m_channelButtons)
        button->setInputReading(button->showsPressedImageAsFace() ? InputReading::Set : InputReading::Clear);
}

void Form1::showInputsUnknown()
{
    for (ChannelButton *button : m_channelButtons)
        button->setInputReading(InputReading::Unknown);
}

void Form1::runCommand(const std::function<void()> &command)
{
    // A box holds the mouse and the keyboard, but assistive technology can still press a button
    // of the window: a second command would run inside the first one's box.
    if (m_commandRunning)
        return;
    const QScopedValueRollback running(m_commandRunning, true);
    m_statusArea->setCommandRunning(true);
    runTrapped(*m_link, this, command,
               [this](std::int32_t number, const QString &text) { noteReportedError(number, text); });
    m_statusArea->setCommandRunning(false);
    if (m_closeWanted)
        closeWhenFree();
}

void Form1::closeEvent(QCloseEvent *event)
{
    // The command ends first, with its exchange and, in a pulse, the off-request.
    if (m_commandRunning) {
        event->ignore();
        wantClose();
        return;
    }
    QWidget::closeEvent(event);
}

void Form1::wantClose()
{
    m_closeWanted = true;
    // The box goes (in a pulse the output is on while it is open), so that the command can end.
    if (auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
        box->reject();
    QTimer::singleShot(0, this, &Form1::closeWhenFree);
}

void Form1::closeWhenFree()
{
    if (m_commandRunning)
        return; // the command's end comes back here
    if (QApplication::activeModalWidget()) {
        QTimer::singleShot(10, this, &Form1::closeWhenFree);
        return;
    }
    close();
}

void Form1::pulse(const PulseCommand &command)
{
    runCommand([&] { runPulse(command, *m_link, *this); });
}

void Form1::refreshInputs()
{
    runCommand([this] { runInputRefresh(*m_link, *this); });
}
