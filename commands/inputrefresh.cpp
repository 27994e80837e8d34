#include "inputrefresh.h"

#include "channels.h"
#include "panelview.h"
#include "pioexchange.h"

#include <QThread>

void decodeInputs(const PioReply &reply, ChannelState &state)
{
    // The channel table runs port by port, so each element is read once, in the order B, C, D.
    char currentPort = 0;
    std::uint8_t inputs = 0;
    for (const Channel &channel : channelTable) {
        if (channel.port != currentPort) {
            currentPort = channel.port;
            inputs = reply.at(PioProtocol::inputElementOf(channel.port));
        }
        state.setFlag(channelIndex(channel), (inputs & channel.mask()) != 0);
    }
}

namespace {

void readAndShowInputs(SerialLink &link, PanelView &view)
{
    ChannelState state;
    const PioReply reply = exchange(link, PioRequest::allOff());
    for (const Channel &channel : channelTable)
        view.showLightFace(channelIndex(channel));
    QThread::msleep(RefreshSettleMs);
    decodeInputs(reply, state);
    for (const Channel &channel : channelTable)
        if (state.flag(channelIndex(channel)) == 1)
            view.showDarkFace(channelIndex(channel));
    view.showInputsRead();
}

} // namespace

void runInputRefresh(SerialLink &link, PanelView &view)
{
    try {
        readAndShowInputs(link, view);
    } catch (...) {
        // The faces may still show an earlier refresh, or all light after a short reply: neither
        // is what the board's inputs are now.
        view.showInputsUnknown();
        throw;
    }
    view.inform(RefreshConfirmation);
}
