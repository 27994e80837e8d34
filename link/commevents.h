// The event codes that the serial link raises with commEvent, and the one rule that says which
// of them mean that received data was lost.
#pragma once

#include <array>
#include <cstdint>

namespace CommEventCode {
inline constexpr std::int32_t Overrun = 1006;          // the device's receiver lost bytes
inline constexpr std::int32_t ReceiveOverflow = 1008;  // more arrived than the input buffer holds
}

inline constexpr std::array<std::int32_t, 2> dataLossEvents{CommEventCode::Overrun,
                                                            CommEventCode::ReceiveOverflow};

inline constexpr bool isDataLossEvent(std::int32_t code)
{
    for (const std::int32_t lossCode : dataLossEvents)
        if (lossCode == code)
            return true;
    return false;
}
