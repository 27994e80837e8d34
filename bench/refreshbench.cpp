#include "bench/refreshbench.h"

#include "tests/support/boardfixture.h"
#include "tests/support/boxanswerer.h"
#include "panel/form1.h"
#include "boardactions/inputrefresh.h"
#include "tests/support/monotonicclock.h"
#include "link/seriallink.h"
#include "panel/wrappingbutton.h"

#include <QTest>

RefreshFigures benchRefresh()
{
    RefreshFigures figures;
    BoardFixture fixture;
    fixture.board->setInputSequence({{0x21, 0x00, 0x7c}, {0x3f, 0x21, 0x04}});
    SerialLink link(fixture.portNamer());
    Form1 form(link);
    form.start();
    if (!QTest::qWaitForWindowExposed(&form)) {
        figures.failures = RefreshCount;
        return figures;
    }
    // Notes when the confirmation box is shown and when its window is first exposed, then presses
    // its OK button as the operator would, once it is on screen.
    BoxAnswerer answerer;
    answerer.answerOnlyOnceExposed();
    const int warmUps = 2;
    for (int i = 0; i < warmUps + RefreshCount; ++i) {
        answerer.boxes.clear();
        const long long click = monotonicNs();
        QTest::mouseClick(form.refreshButton(), Qt::LeftButton);
        if (answerer.texts() != QStringList{RefreshConfirmation}) {
            ++figures.failures;
        } else if (i >= warmUps) {
            const SeenBox &box = answerer.boxes.first();
            figures.toShownMs.push_back(double(box.shownNs - click) / 1e6);
            if (box.exposedNs)
                figures.toExposedMs.push_back(double(box.exposedNs - click) / 1e6);
        }
        QTest::qWait(20); // the operator's pause between two clicks
    }
    figures.requests = fixture.board->requestCount();
    return figures;
}
