// xkey-frame: types into a program's window through XTest, as a keyboard (or a barcode scanner)
// does, and times a key press to the first frame the X server reports (Damage) over the field
// that has the keyboard. One line per round on standard output:
//   round <key ns> <frame ns>     (CLOCK_MONOTONIC, system-wide)
// or "failed <why>". Usage:
//   xkey-frame --pid PID --field X Y W H [--rounds N] [--pause MS]
//   xkey-frame --pid PID --type TEXT          (a newline in TEXT is Return)
// X Y W H are the field's place on the screen. No window manager is assumed: the program's
// top-level windows are children of the root window, and the keyboard is given to the largest.
#include "bench/xwindows.h"
#include "tests/support/monotonicclock.h"

#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

using namespace XWindows;

namespace {

template<typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

void key(xcb_connection_t *x, xcb_window_t root, xcb_keycode_t code)
{
    fakeInput(x, XCB_KEY_PRESS, code, root);
    fakeInput(x, XCB_KEY_RELEASE, code, root);
    xcb_flush(x);
}

int usage()
{
    std::fprintf(stderr, "usage: xkey-frame --pid PID (--field X Y W H [--rounds N] [--pause MS] | --type TEXT)\n");
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    long pid = -1;
    int fieldX = -1, fieldY = -1, fieldW = 0, fieldH = 0, rounds = 1, pauseMs = 100;
    std::string typed;
    bool typing = false;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--pid" && i + 1 < argc)
            pid = std::atol(argv[++i]);
        else if (option == "--field" && i + 4 < argc) {
            fieldX = std::atoi(argv[++i]);
            fieldY = std::atoi(argv[++i]);
            fieldW = std::atoi(argv[++i]);
            fieldH = std::atoi(argv[++i]);
        } else if (option == "--rounds" && i + 1 < argc)
            rounds = std::atoi(argv[++i]);
        else if (option == "--pause" && i + 1 < argc)
            pauseMs = std::atoi(argv[++i]);
        else if (option == "--type" && i + 1 < argc) {
            typed = argv[++i];
            typing = true;
        } else
            return usage();
    }
    if (pid <= 0 || (!typing && (fieldW <= 0 || fieldH <= 0 || rounds < 0)))
        return usage();

    xcb_connection_t *x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) {
        std::printf("failed no X server\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    Reply<xcb_damage_query_version_reply_t> damageVersion(xcb_damage_query_version_reply(x, xcb_damage_query_version(x, 1, 1), nullptr),
                                                          &std::free);
    const xcb_query_extension_reply_t *damage = xcb_get_extension_data(x, &xcb_damage_id);
    Reply<xcb_test_get_version_reply_t> testVersion(xcb_test_get_version_reply(x, xcb_test_get_version(x, 2, 2), nullptr), &std::free);
    if (!damageVersion || !damage || !damage->present || !testVersion) {
        std::printf("failed the X server lacks Damage or XTest\n");
        return 1;
    }
    const Found window = mainWindowOf(x, root, pid);
    if (window.window == XCB_NONE) {
        std::printf("failed no viewable window of process %ld\n", pid);
        return 1;
    }
    xcb_set_input_focus(x, XCB_INPUT_FOCUS_PARENT, window.window, XCB_CURRENT_TIME);
    xcb_flush(x);

    if (typing) {
        for (const char c : typed) {
            const xcb_keycode_t code = keycodeFor(x, c == '\n' ? 0xff0d : xcb_keysym_t(static_cast<unsigned char>(c)));
            if (!code) {
                std::printf("failed no key for '%c'\n", c);
                return 1;
            }
            key(x, root, code);
            std::this_thread::sleep_for(std::chrono::milliseconds(c == '\n' ? 300 : 20));
        }
        std::printf("typed\n");
        xcb_disconnect(x);
        return 0;
    }

    const xcb_keycode_t typedKey = keycodeFor(x, 'x');
    if (!typedKey) {
        std::printf("failed no key for x\n");
        return 1;
    }
    // The field in the window's own pixels: where its frames are drawn.
    const int left = fieldX - window.x, top = fieldY - window.y, right = left + fieldW, bottom = top + fieldH;
    const xcb_damage_damage_t watched = xcb_generate_id(x);
    xcb_damage_create(x, watched, window.window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    xcb_flush(x);
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    for (int round = 0; round < rounds; ++round) {
        // What was drawn before the key belongs to no round.
        while (auto *left = xcb_poll_for_event(x))
            std::free(left);
        const long long keyNs = monotonicNs();
        key(x, root, typedKey);
        long long frameNs = 0;
        const long long deadline = keyNs + 5'000'000'000LL;
        while (!frameNs && monotonicNs() < deadline) {
            Reply<xcb_generic_event_t> event(xcb_poll_for_event(x), &std::free);
            if (!event) {
                if (xcb_connection_has_error(x))
                    break;
                std::this_thread::sleep_for(std::chrono::microseconds(100));
                continue;
            }
            if ((event->response_type & 0x7f) != damage->first_event + XCB_DAMAGE_NOTIFY)
                continue;
            const auto *notify = reinterpret_cast<xcb_damage_notify_event_t *>(event.get());
            const xcb_rectangle_t &area = notify->area;
            // A frame of another part of the window (a socket's steps, the shift) is no answer.
            if (area.x < right && area.x + area.width > left && area.y < bottom && area.y + area.height > top)
                frameNs = monotonicNs();
        }
        xcb_damage_subtract(x, watched, XCB_NONE, XCB_NONE);
        xcb_flush(x);
        if (!frameNs) {
            std::printf("failed round %d: no frame over the field\n", round);
            xcb_disconnect(x);
            return 1;
        }
        std::printf("round %lld %lld\n", keyNs, frameNs);
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
    xcb_damage_destroy(x, watched);
    xcb_disconnect(x);
    return 0;
}
