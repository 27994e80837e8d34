// The panel's one window: seventeen channel buttons, the refresh button and the serial link's
// status area. It starts the link, hands each press to its command under the error trap, and
// shows what the commands and failures have to say, to the eye and to assistive technology. F5
// refreshes, Ctrl+Shift+P opens the port chooser.
#pragma once

#include "boardactions/panelview.h"
#include "link/portchoice.h"

#include <QPixmap>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <utility>

class ChannelButton;
class ExchangeLog;
class QMenu;
struct PulseCommand;
class LinkStatusArea;
class QScrollArea;
class SerialLink;
class WrappingButton;

class Form1 : public QWidget, public PanelView
{
    Q_OBJECT

public:
    // The link is made by the program's start-up and must outlive the window.
    explicit Form1(SerialLink &link, QWidget *parent = nullptr);
    ~Form1() override;

    // Start-up: Qt's own words in German, Load (with any message it brings) before the window is
    // first shown, then show it.
    void start();
    void load();

    // The port given on the command line; it goes before the remembered one. Set before start().
    void setCommandLinePort(const PortChoice &port) { m_commandLinePort = port; }
    // The port that Load opens: the command line's, else the remembered one, else port 3.
    PortChoice startPort() const;
    // The same, and why a remembered value was passed over (empty where none was).
    std::pair<PortChoice, QString> startPortAndWhy() const;
    // The operator's choice in the window: the link closes at once, the next command opens the
    // new port, and the choice is remembered for the next start.
    void choosePort(const PortChoice &port);
    // The status area's context menu, made afresh each time it opens (for the tests, which
    // find it by its object name "portMenu").
    void openPortMenu(const QPoint &globalPosition);

    // Records the link's events and every error box to the log; the log must outlive the window.
    void setExchangeLog(ExchangeLog *log);

    SerialLink &link() { return *m_link; }
    ChannelButton *channelButton(int channelIndex) const;
    WrappingButton *refreshButton() const { return m_refreshButton; }
    LinkStatusArea *statusArea() const { return m_statusArea; }
    QScrollArea *scrollArea() const { return m_scrollArea; }

    void inform(const QString &text) override;
    void prepareToInform(const QString &text) override;
    void showLightFace(int channelIndex) override;
    void showDarkFace(int channelIndex) override;
    void showInputsRead() override;
    void showInputsUnknown() override;

protected:
    // A close while a command runs is carried out once the command has ended.
    void closeEvent(QCloseEvent *event) override;

private:
    // Where the screen's available area is smaller than the window, the window fits the screen
    // and its content scrolls; elsewhere it keeps its one fixed size.
    void fitToScreen();
    void runCommand(const std::function<void()> &command);
    void pulse(const PulseCommand &command);
    void refreshInputs();
    void askForOtherPort();
    void noteReportedError(std::int32_t number, const QString &text);
    void connectDataLossWarning();
    // A close asked for while a box or a command holds the window: the box goes, no other box
    // comes, and the window closes once the command is over.
    void wantClose();
    void closeWhenFree();

    SerialLink *m_link; // never null
    QPixmap m_lightImage;
    QPixmap m_darkImage;
    std::array<ChannelButton *, 17> m_channelButtons{};
    WrappingButton *m_refreshButton;
    LinkStatusArea *m_statusArea;
    QScrollArea *m_scrollArea;
    std::optional<PortChoice> m_commandLinePort;
    ExchangeLog *m_log = nullptr;
    QMenu *m_portMenu = nullptr;
    bool m_commandRunning = false;
    bool m_closeWanted = false;
};

inline const QString PortMenuHint = QStringLiteral("Rechtsklick: andere serielle Schnittstelle wählen");
inline const QString PortMenuKeysHint = QStringLiteral(
    "Andere serielle Schnittstelle wählen: Kontextmenütaste, Umschalt+F10 oder Strg+Umschalt+P");
inline const QString PulseChannelHelp = QStringLiteral(
    "Schaltet den Ausgang %1 ein, zeigt die Antwort der Platine und schaltet ihn nach OK wieder aus");
inline const QString QuietChannelHelp = QStringLiteral("Zeigt nur, dass die Taste gedrückt ist; sendet nichts");
inline const QString OtherPortEntry = QStringLiteral("Andere Schnittstelle …");
inline const QString OtherPortTitle = QStringLiteral("Serielle Schnittstelle");
inline const QString OtherPortLabel = QStringLiteral(
    "Nummer der Schnittstelle (1 bis 255) oder Name des Geräts, z. B. /dev/ttyUSB0:");

inline const QString RefreshButtonCaption = QStringLiteral(
    "geschaltete Eingänge des PIO aktualisieren         (die geschaltetenTasten werden dann dunkelgrau)");
