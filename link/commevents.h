// The event codes that the serial link raises with commEvent, in one table.
#pragma once

#include <QString>
#include <array>
#include <cstdint>

namespace CommEventCode {
inline constexpr std::int32_t Overrun = 1006;          // the device's receiver lost bytes
inline constexpr std::int32_t ReceiveOverflow = 1008;  // more arrived than the input buffer holds
}

struct CommEventInfo
{
    std::int32_t code;
    bool dataLoss;
    const char *name;
};

inline constexpr std::array<CommEventInfo, 2> commEventTable{{
    {CommEventCode::Overrun, true, "Empfängerüberlauf im Gerät"},
    {CommEventCode::ReceiveOverflow, true, "Eingangspuffer übergelaufen"},
}};

inline constexpr bool isDataLossEvent(std::int32_t code)
{
    for (const CommEventInfo &event : commEventTable)
        if (event.code == code)
            return event.dataLoss;
    return false;
}
