// What the benchmarks' X clients share: a program's main window found by its process id, a key's
// code looked up in the server's keymap, and input made through XTest as a mouse or a keyboard
// would make it. No window manager is assumed, so a program's top-level windows are children of
// the root window.
#pragma once

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace XWindows {

// A key's code, looked up in the server's keymap (not assumed), by the key's first (unshifted)
// symbol: what the bench types is lower case, digits, '-' and Return.
inline xcb_keycode_t keycodeFor(xcb_connection_t *x, xcb_keysym_t wanted)
{
    const xcb_setup_t *setup = xcb_get_setup(x);
    const xcb_keycode_t first = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> map(
        xcb_get_keyboard_mapping_reply(x, xcb_get_keyboard_mapping(x, first, count), nullptr), &std::free);
    if (!map)
        return 0;
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(map.get());
    const int perCode = map->keysyms_per_keycode;
    for (int i = 0; i < count; ++i)
        if (syms[i * perCode] == wanted)
            return xcb_keycode_t(first + i);
    return 0;
}

inline xcb_atom_t atom(xcb_connection_t *x, const char *name)
{
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(x, xcb_intern_atom(x, 1, std::uint16_t(std::strlen(name)), name), nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

inline long windowPid(xcb_connection_t *x, xcb_window_t window, xcb_atom_t pidAtom)
{
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(x, xcb_get_property(x, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr),
        &std::free);
    if (!reply || xcb_get_property_value_length(reply.get()) != 4)
        return -1;
    return long(*static_cast<std::uint32_t *>(xcb_get_property_value(reply.get())));
}

// The program's largest viewable top-level window, with its place on the screen.
struct Found
{
    xcb_window_t window = XCB_NONE;
    int x = 0, y = 0;
};

inline Found mainWindowOf(xcb_connection_t *x, xcb_window_t root, long pid)
{
    const xcb_atom_t pidAtom = atom(x, "_NET_WM_PID");
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(x, xcb_query_tree(x, root), nullptr), &std::free);
    Found best;
    int bestArea = 0;
    if (!tree)
        return best;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const xcb_window_t child = children[i];
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
            xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, child), nullptr), &std::free);
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE || windowPid(x, child, pidAtom) != pid)
            continue;
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
            xcb_get_geometry_reply(x, xcb_get_geometry(x, child), nullptr), &std::free);
        if (geometry && geometry->width * geometry->height > bestArea) {
            bestArea = geometry->width * geometry->height;
            best = {child, geometry->x, geometry->y};
        }
    }
    return best;
}

inline void fakeInput(xcb_connection_t *x, std::uint8_t type, std::uint8_t detail, xcb_window_t root, int rootX = 0,
               int rootY = 0)
{
    xcb_test_fake_input(x, type, detail, XCB_CURRENT_TIME, root, std::int16_t(rootX), std::int16_t(rootY), 0);
}

} // namespace XWindows
