#include "form1.h"

#include "buttonimages.h"
#include "channelbutton.h"
#include "channels.h"
#include "failurereport.h"
#include "geometry.h"
#include "inputrefresh.h"
#include "linkstatusarea.h"
#include "pulsecommands.h"
#include "seriallink.h"
#include "wrappingbutton.h"

#include <algorithm>

namespace {
struct ControlPlace
{
    int left, top, width, height; // twips
};
constexpr ControlPlace refreshButtonPlace{240, 960, 3855, 615};
constexpr ControlPlace statusAreaPlace{3240, 6360, 4692, 2412};

QRect placeOf(const ControlPlace &place)
{
    return twipsRect(place.left, place.top, place.width, place.height);
}

constexpr int BoardPortNumber = 3;
const QString BoardLineSettings = QStringLiteral("57600, N, 8, 1");
} // namespace

Form1::Form1(PortNamer portNamer, QWidget *parent)
    : QWidget(parent),
      m_link(new SerialLink(std::move(portNamer), this)),
      m_lightImage(QPixmap::fromImage(lightButtonImage())),
      m_darkImage(QPixmap::fromImage(darkButtonImage()))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Formular1"));
    setFixedSize(ClientWidth, ClientHeight);

    m_statusArea = new LinkStatusArea(*m_link, this);
    m_statusArea->setObjectName(QStringLiteral("XMComm5"));
    m_statusArea->setGeometry(placeOf(statusAreaPlace));

    for (const Channel &channel : channelTable) {
        const QString name = QString::fromLatin1(channel.name);
        auto *button = new ChannelButton(name, m_lightImage, m_darkImage, this);
        button->setGeometry(twipsRect(channel.left, channel.top, ChannelButtonWidthTwips, ChannelButtonHeightTwips));
        const QString description = QStringLiteral("Kanal %1: Port %2, Bit %3").arg(name).arg(QLatin1Char(channel.port)).arg(channel.bit);
        button->setToolTip(description);
        button->setAccessibleName(description);
        if (const auto command = pulseCommandFor(name))
            connect(button, &QAbstractButton::clicked, this, [this, command = *command] { pulse(command); });
        m_channelButtons.at(std::size_t(channel.index - 1)) = button;
    }

    m_refreshButton = new WrappingButton(RefreshButtonCaption, this);
    m_refreshButton->setObjectName(QStringLiteral("PIOAusgabeX"));
    m_refreshButton->setGeometry(placeOf(refreshButtonPlace));
    connect(m_refreshButton, &QAbstractButton::clicked, this, &Form1::refreshInputs);

    // The status area comes first and takes no focus; then the channels by their tab index, then
    // the refresh button.
    std::array<const Channel *, channelTable.size()> byTabIndex{};
    std::transform(channelTable.begin(), channelTable.end(), byTabIndex.begin(), [](const Channel &c) { return &c; });
    std::sort(byTabIndex.begin(), byTabIndex.end(), [](const Channel *a, const Channel *b) { return a->tabIndex < b->tabIndex; });
    QWidget *previous = nullptr;
    for (const Channel *channel : byTabIndex) {
        QWidget *next = channelButton(channel->index);
        if (previous)
            setTabOrder(previous, next);
        previous = next;
    }
    setTabOrder(previous, m_refreshButton);

    connect(m_link, &SerialLink::commEvent, this, [this] { warnOfDataLoss(*m_link, this); });
}

Form1::~Form1() = default;

void Form1::start()
{
    load();
    show();
}

void Form1::load()
{
    runTrapped(*m_link, this, [this] {
        m_link->setPortNumber(BoardPortNumber);
        m_link->setLineSettings(BoardLineSettings);
        if (!m_link->isOpen())
            m_link->setOpen(true);
    });
}

ChannelButton *Form1::channelButton(int channelIndex) const
{
    return m_channelButtons.at(std::size_t(channelIndex - 1));
}

void Form1::inform(const QString &text)
{
    showMessageBox(this, PanelTitle, text);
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

void Form1::pulse(const PulseCommand &command)
{
    runTrapped(*m_link, this, [&] { runPulse(command, *m_link, *this); });
}

void Form1::refreshInputs()
{
    runTrapped(*m_link, this, [this] { runInputRefresh(*m_link, *this); });
}
