// xclick-frame: clicks a point of a program's window through XTest, as a mouse would, and times
// the click to the first frame of the next window that program maps (its first drawing, as the
// X server reports it through the Damage extension); then answers that window with Return and
// waits for it to go. One line per round on standard output:
//   round <click ns> <mapped ns> <first frame ns>     (CLOCK_MONOTONIC, system-wide)
// or "failed <why>". Usage:
//   xclick-frame --pid PID --at X Y [--rounds N] [--pause MS]
// With --rounds 0 it only checks that the program has a viewable window. X Y are in the window's own pixels. Uses the X server of $DISPLAY; no window manager is assumed,
// so a program's top-level windows are children of the root window.
#include "bench/xwindows.h"
#include "tests/support/monotonicclock.h"

#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace XWindows;

int main(int argc, char *argv[])
{
    long pid = -1;
    int atX = -1, atY = -1, rounds = 1, pauseMs = 100;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--pid" && i + 1 < argc)
            pid = std::atol(argv[++i]);
        else if (option == "--at" && i + 2 < argc) {
            atX = std::atoi(argv[++i]);
            atY = std::atoi(argv[++i]);
        } else if (option == "--rounds" && i + 1 < argc)
            rounds = std::atoi(argv[++i]);
        else if (option == "--pause" && i + 1 < argc)
            pauseMs = std::atoi(argv[++i]);
        else {
            std::fprintf(stderr, "usage: xclick-frame --pid PID --at X Y [--rounds N] [--pause MS]\n");
            return 2;
        }
    }
    if (pid <= 0 || atX < 0 || atY < 0 || rounds < 0) {
        std::fprintf(stderr, "usage: xclick-frame --pid PID --at X Y [--rounds N] [--pause MS]\n");
        return 2;
    }

    xcb_connection_t *x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) {
        std::printf("failed no X server\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    std::unique_ptr<xcb_damage_query_version_reply_t, decltype(&std::free)> damageVersion(
        xcb_damage_query_version_reply(x, xcb_damage_query_version(x, 1, 1), nullptr), &std::free);
    const xcb_query_extension_reply_t *damage = xcb_get_extension_data(x, &xcb_damage_id);
    std::unique_ptr<xcb_test_get_version_reply_t, decltype(&std::free)> testVersion(
        xcb_test_get_version_reply(x, xcb_test_get_version(x, 2, 2), nullptr), &std::free);
    if (!damageVersion || !damage || !damage->present || !testVersion) {
        std::printf("failed the X server lacks Damage or XTest\n");
        return 1;
    }
    const xcb_keycode_t returnKey = keycodeFor(x, 0xff0d); // XK_Return
    if (!returnKey) {
        std::printf("failed no keycode for Return\n");
        return 1;
    }

    const Found panel = mainWindowOf(x, root, pid);
    if (panel.window == XCB_NONE) {
        std::printf("failed no viewable window of process %ld\n", pid);
        return 1;
    }
    // Another program's window may lie over it: the operator would bring it to the front first.
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(x, panel.window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    // Every window made, mapped or unmapped on the screen from now on.
    const std::uint32_t rootEvents = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, root, XCB_CW_EVENT_MASK, &rootEvents);
    fakeInput(x, XCB_MOTION_NOTIFY, 0, root, panel.x + atX, panel.y + atY);
    xcb_flush(x);
    if (rounds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));

    for (int round = 0; round < rounds; ++round) {
        // Windows made after the click get a damage object at once, before they can be drawn.
        std::vector<xcb_damage_damage_t> damages;
        std::set<xcb_window_t> watched;
        auto watch = [&](xcb_window_t window) {
            if (window == panel.window || !watched.insert(window).second)
                return;
            const xcb_damage_damage_t id = xcb_generate_id(x);
            xcb_damage_create(x, id, window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
            damages.push_back(id);
            xcb_flush(x);
        };

        const long long clickNs = monotonicNs();
        fakeInput(x, XCB_BUTTON_PRESS, 1, root);
        fakeInput(x, XCB_BUTTON_RELEASE, 1, root);
        xcb_flush(x);

        long long mappedNs = 0, frameNs = 0;
        xcb_window_t box = XCB_NONE;
        bool gone = false, answered = false;
        const long long deadline = clickNs + 5'000'000'000LL;
        while (!gone && monotonicNs() < deadline) {
            std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(xcb_poll_for_event(x), &std::free);
            if (!event) {
                if (xcb_connection_has_error(x))
                    break;
                std::this_thread::sleep_for(std::chrono::microseconds(100));
                continue;
            }
            const std::uint8_t type = event->response_type & 0x7f;
            const long long now = monotonicNs();
            if (type == XCB_CREATE_NOTIFY) {
                watch(reinterpret_cast<xcb_create_notify_event_t *>(event.get())->window);
            } else if (type == XCB_MAP_NOTIFY) {
                const xcb_window_t window = reinterpret_cast<xcb_map_notify_event_t *>(event.get())->window;
                watch(window); // a window made before the click and shown again
                if (window != panel.window && !mappedNs) {
                    mappedNs = now;
                    box = window;
                }
            } else if (type == damage->first_event + XCB_DAMAGE_NOTIFY) {
                const auto *notify = reinterpret_cast<xcb_damage_notify_event_t *>(event.get());
                xcb_damage_subtract(x, notify->damage, XCB_NONE, XCB_NONE);
                if (!frameNs && mappedNs && notify->drawable == box) {
                    frameNs = now;
                    // Answer it as the operator would: Return on its default button.
                    xcb_set_input_focus(x, XCB_INPUT_FOCUS_POINTER_ROOT, box, XCB_CURRENT_TIME);
                    fakeInput(x, XCB_KEY_PRESS, returnKey, root);
                    fakeInput(x, XCB_KEY_RELEASE, returnKey, root);
                    answered = true;
                }
                xcb_flush(x);
            } else if (type == XCB_UNMAP_NOTIFY || type == XCB_DESTROY_NOTIFY) {
                const xcb_window_t window = type == XCB_UNMAP_NOTIFY
                                                ? reinterpret_cast<xcb_unmap_notify_event_t *>(event.get())->window
                                                : reinterpret_cast<xcb_destroy_notify_event_t *>(event.get())->window;
                if (answered && window == box)
                    gone = true;
            }
        }
        for (const xcb_damage_damage_t id : damages)
            xcb_damage_destroy(x, id);
        xcb_flush(x);
        if (!gone) {
            std::printf("failed round %d: %s\n", round,
                        !mappedNs ? "no window mapped" : !frameNs ? "no frame drawn" : "the window stayed");
            std::fflush(stdout);
            xcb_disconnect(x);
            return 1;
        }
        std::printf("round %lld %lld %lld\n", clickNs, mappedNs, frameNs);
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        // Events of the window's going, left over, belong to no round.
        while (auto *left = xcb_poll_for_event(x))
            std::free(left);
    }
    xcb_disconnect(x);
    return 0;
}
