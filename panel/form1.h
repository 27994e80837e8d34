// The panel's one window: seventeen channel buttons, the refresh button and the serial link's
// status area. It starts the link, hands each press to its command under the error trap, and
// shows what the commands and failures have to say.
#pragma once

#include "panelview.h"
#include "portnaming.h"

#include <QPixmap>
#include <QWidget>
#include <array>
#include <functional>

class ChannelButton;
struct PulseCommand;
class LinkStatusArea;
class QScrollArea;
class SerialLink;
class WrappingButton;

class Form1 : public QWidget, public PanelView
{
    Q_OBJECT

public:
    explicit Form1(PortNamer portNamer = classicPortDevice, QWidget *parent = nullptr);
    ~Form1() override;

    // Start-up: Load (with any message it brings) before the window is first shown, then show it.
    void start();
    void load();

    SerialLink &link() { return *m_link; }
    ChannelButton *channelButton(int channelIndex) const;
    WrappingButton *refreshButton() const { return m_refreshButton; }
    LinkStatusArea *statusArea() const { return m_statusArea; }
    QScrollArea *scrollArea() const { return m_scrollArea; }

    void inform(const QString &text) override;
    void showLightFace(int channelIndex) override;
    void showDarkFace(int channelIndex) override;

private:
    // Where the screen's available area is smaller than the window, the window fits the screen
    // and its content scrolls; elsewhere it keeps its one fixed size.
    void fitToScreen();
    void runCommand(const std::function<void()> &command);
    void pulse(const PulseCommand &command);
    void refreshInputs();

    SerialLink *m_link;
    QPixmap m_lightImage;
    QPixmap m_darkImage;
    std::array<ChannelButton *, 17> m_channelButtons{};
    WrappingButton *m_refreshButton;
    LinkStatusArea *m_statusArea;
    QScrollArea *m_scrollArea;
};

inline const QString RefreshButtonCaption = QStringLiteral(
    "geschaltete Eingänge des PIO aktualisieren         (die geschaltetenTasten werden dann dunkelgrau)");
