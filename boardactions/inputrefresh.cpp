#include "boardactions/inputrefresh.h"

#include "protocol/channels.h"
#include "boardactions/panelview.h"
#include "link/pioexchange.h"

#include <chrono>
#include <exception>
#include <thread>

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
    const auto settled = std::chrono::steady_clock::now() + std::chrono::milliseconds(PioProtocol::RefreshSettleMs);
    for (const Channel &channel : channelTable)
        view.showLightFace(channelIndex(channel));
    // The reply is in hand: the faces and the coming box are made inside the settling wait, and
    // whatever the reply brings, the box or the error comes when the wait is over.
    std::exception_ptr failure;
    try {
        decodeInputs(reply, state);
        for (const Channel &channel : channelTable)
            if (state.flag(channelIndex(channel)) == 1)
                view.showDarkFace(channelIndex(channel));
        view.showInputsRead();
        view.prepareToInform(RefreshConfirmation);
    } catch (...) {
        failure = std::current_exception();
    }
    std::this_thread::sleep_until(settled);
    if (failure)
        std::rethrow_exception(failure);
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
