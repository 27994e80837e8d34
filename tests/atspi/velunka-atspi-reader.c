/* velunka-atspi-reader: reads the panel through the AT-SPI accessibility bus, as a screen reader
 * or a script that drives the desktop reads it, and presses its buttons the same way.
 *
 *   velunka-atspi-reader [--timeout S] [--boxes N] bus
 *       0 when the accessibility bus answers, 77 (and why, on stderr) when none can be reached
 *   velunka-atspi-reader [--timeout S] describe NAME...
 *       "NAME<TAB>DESCRIPTION" for each object of that accessible name
 *   velunka-atspi-reader [--timeout S] text NAME
 *       the whole text of the object, through its text interface
 *   velunka-atspi-reader [--timeout S] [--boxes N] press NAME
 *       listens for changed descriptions, presses NAME, answers the first N message boxes (1 if not
 *       given) with their OK button; prints "changed<TAB>NAME<TAB>DESCRIPTION" for each change
 *       and "box<TAB>TITLE<TAB>TEXT" for each box, in the order they come
 *   velunka-atspi-reader [--timeout S] type NAME TEXT
 *       gives NAME the keyboard focus and types TEXT and Enter as key events, as a barcode scanner
 *       or a person at the keyboard does; prints "typed"
 *   velunka-atspi-reader [--timeout S] extents NAME
 *       "X Y WIDTH HEIGHT" of the object on the screen, in the screen's pixels
 *   velunka-atspi-reader [--timeout S] try-press NAME
 *       presses NAME and waits for the application's answer: "pressed" when it took the press,
 *       "refused" when it offers no press or answers that the press failed
 *
 * Objects are searched in every application on the bus; each is waited for up to the timeout
 * (default 20 s). Nothing is cached: every read asks the application. Exit status: 0 done, 1 not
 * found or failed, 2 bad command line, 77 no accessibility bus. */
#include <atspi/atspi.h>
#include <dbus/dbus.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { Done = 0, Failed = 1, Usage = 2, NoBus = 77 };

static double timeoutSeconds = 20.0;

static void settle(double seconds)
{
    const gint64 end = g_get_monotonic_time() + (gint64)(seconds * G_USEC_PER_SEC);
    while (g_get_monotonic_time() < end) {
        while (g_main_context_iteration(NULL, FALSE)) {
        }
        g_usleep(10000);
    }
}

/* The object's name, or an empty string; to be freed. */
static char *nameOf(AtspiAccessible *object)
{
    char *name = atspi_accessible_get_name(object, NULL);
    return name ? name : g_strdup("");
}

static AtspiAccessible *findBelow(AtspiAccessible *object, const char *name, int depth)
{
    char *own = nameOf(object);
    const int found = strcmp(own, name) == 0;
    g_free(own);
    if (found)
        return g_object_ref(object);
    if (depth > 40)
        return NULL;
    const int count = atspi_accessible_get_child_count(object, NULL);
    for (int i = 0; i < count; ++i) {
        AtspiAccessible *child = atspi_accessible_get_child_at_index(object, i, NULL);
        if (!child)
            continue;
        AtspiAccessible *hit = findBelow(child, name, depth + 1);
        g_object_unref(child);
        if (hit)
            return hit;
    }
    return NULL;
}

/* The first object of that name in any application, waited for up to the timeout. */
static AtspiAccessible *find(const char *name)
{
    const gint64 end = g_get_monotonic_time() + (gint64)(timeoutSeconds * G_USEC_PER_SEC);
    do {
        AtspiAccessible *desktop = atspi_get_desktop(0);
        const int apps = atspi_accessible_get_child_count(desktop, NULL);
        for (int i = 0; i < apps; ++i) {
            AtspiAccessible *app = atspi_accessible_get_child_at_index(desktop, i, NULL);
            if (!app)
                continue;
            atspi_accessible_set_cache_mask(app, ATSPI_CACHE_NONE);
            AtspiAccessible *hit = findBelow(app, name, 0);
            g_object_unref(app);
            if (hit) {
                g_object_unref(desktop);
                return hit;
            }
        }
        g_object_unref(desktop);
        settle(0.1);
    } while (g_get_monotonic_time() < end);
    fprintf(stderr, "velunka-atspi-reader: nothing named \"%s\" on the bus\n", name);
    return NULL;
}

/* The index of the action named "Press" (or "click"), or -1. */
static int pressAction(AtspiAccessible *object)
{
    AtspiAction *action = atspi_accessible_get_action_iface(object);
    if (!action)
        return -1;
    int index = -1;
    const int count = atspi_action_get_n_actions(action, NULL);
    for (int i = 0; i < count && index < 0; ++i) {
        char *name = atspi_action_get_action_name(action, i, NULL);
        if (name && (g_ascii_strcasecmp(name, "press") == 0 || g_ascii_strcasecmp(name, "click") == 0))
            index = i;
        g_free(name);
    }
    g_object_unref(action);
    return index;
}

/* Sends the press and does not wait for its answer: the press runs a command that holds a modal
 * box, and the toolkit answers the action only when the command has ended. */
static int pressWithoutWaiting(AtspiAccessible *object)
{
    const int index = pressAction(object);
    if (index < 0)
        return 0;
    AtspiObject *target = ATSPI_OBJECT(object);
    DBusMessage *message = dbus_message_new_method_call(target->app->bus_name, target->path,
                                                        "org.a11y.atspi.Action", "DoAction");
    const dbus_int32_t action = index;
    dbus_message_append_args(message, DBUS_TYPE_INT32, &action, DBUS_TYPE_INVALID);
    dbus_message_set_no_reply(message, TRUE);
    DBusConnection *bus = atspi_get_a11y_bus();
    const dbus_bool_t sent = dbus_connection_send(bus, message, NULL);
    dbus_connection_flush(bus);
    dbus_message_unref(message);
    return sent;
}

/* The first descendant of that role (and name, if given) with a non-empty name. */
static AtspiAccessible *descendant(AtspiAccessible *object, AtspiRole role, const char *name)
{
    const int count = atspi_accessible_get_child_count(object, NULL);
    for (int i = 0; i < count; ++i) {
        AtspiAccessible *child = atspi_accessible_get_child_at_index(object, i, NULL);
        if (!child)
            continue;
        char *own = nameOf(child);
        const int match = atspi_accessible_get_role(child, NULL) == role && own[0] != '\0'
                          && (!name || strcmp(own, name) == 0);
        g_free(own);
        if (match)
            return child;
        AtspiAccessible *below = descendant(child, role, name);
        g_object_unref(child);
        if (below)
            return below;
    }
    return NULL;
}

/* Message boxes that have come on the screen and are not answered yet, in order. A box is told
 * by the event of its showing, not by looking: while the panel waits for the board it answers no
 * question, and by the time it does, the next box may be up in the place of the last one. */
static GQueue shownBoxes = G_QUEUE_INIT;

static void windowShown(AtspiEvent *event, void *unused)
{
    (void)unused;
    if (event->detail1 != 1)
        return;
    const AtspiRole role = atspi_accessible_get_role(event->source, NULL);
    if (role == ATSPI_ROLE_DIALOG || role == ATSPI_ROLE_ALERT)
        g_queue_push_tail(&shownBoxes, g_object_ref(event->source));
}

static int answerBox(AtspiAccessible *box)
{
    char *title = nameOf(box);
    AtspiAccessible *label = descendant(box, ATSPI_ROLE_LABEL, NULL);
    char *text = label ? nameOf(label) : g_strdup("");
    printf("box\t%s\t%s\n", title, text);
    fflush(stdout);
    g_free(title);
    g_free(text);
    if (label)
        g_object_unref(label);

    AtspiAccessible *ok = descendant(box, ATSPI_ROLE_PUSH_BUTTON, "OK");
    const int index = ok ? pressAction(ok) : -1;
    int pressed = 0;
    if (index >= 0) {
        AtspiAction *action = atspi_accessible_get_action_iface(ok);
        pressed = atspi_action_do_action(action, index, NULL);
        g_object_unref(action);
    }
    if (ok)
        g_object_unref(ok);
    if (!pressed)
        fprintf(stderr, "velunka-atspi-reader: the box has no OK button to press\n");
    return pressed;
}

/* Some toolkits send the new description with the event, others only the object: then it is read
 * from the object, as a screen reader does. */
static void descriptionChanged(AtspiEvent *event, void *unused)
{
    (void)unused;
    char *name = nameOf(event->source);
    char *description = G_VALUE_HOLDS_STRING(&event->any_data) ? g_value_dup_string(&event->any_data)
                                                                : atspi_accessible_get_description(event->source, NULL);
    printf("changed\t%s\t%s\n", name, description ? description : "");
    fflush(stdout);
    g_free(description);
    g_free(name);
}

static int press(const char *name, int boxes)
{
    AtspiAccessible *button = find(name);
    if (!button)
        return Failed;
    AtspiAccessible *app = atspi_accessible_get_application(button, NULL);
    AtspiEventListener *changes = atspi_event_listener_new(descriptionChanged, NULL, NULL);
    AtspiEventListener *boxesShown = atspi_event_listener_new(windowShown, NULL, NULL);
    GError *error = NULL;
    if (!atspi_event_listener_register(changes, "object:property-change:accessible-description", &error)
        || !atspi_event_listener_register(boxesShown, "object:state-changed:showing", &error)) {
        fprintf(stderr, "velunka-atspi-reader: listening failed: %s\n", error ? error->message : "?");
        return Failed;
    }
    /* The registry tells the application of the new listener before it answers; one question to
     * the application afterwards comes to it after that news. */
    atspi_accessible_get_child_count(app, NULL);

    if (!pressWithoutWaiting(button)) {
        fprintf(stderr, "velunka-atspi-reader: \"%s\" cannot be pressed\n", name);
        return Failed;
    }
    int answered = 0;
    const gint64 end = g_get_monotonic_time() + (gint64)(timeoutSeconds * G_USEC_PER_SEC);
    while (answered < boxes && g_get_monotonic_time() < end) {
        settle(0.02);
        AtspiAccessible *box = g_queue_pop_head(&shownBoxes);
        if (!box)
            continue;
        const int ok = answerBox(box);
        g_object_unref(box);
        if (!ok)
            return Failed;
        ++answered;
    }
    settle(0.3); /* changes that are still on their way */
    atspi_event_listener_deregister(changes, "object:property-change:accessible-description", NULL);
    atspi_event_listener_deregister(boxesShown, "object:state-changed:showing", NULL);
    g_object_unref(changes);
    g_object_unref(boxesShown);
    g_object_unref(app);
    g_object_unref(button);
    if (answered < boxes) {
        fprintf(stderr, "velunka-atspi-reader: %d of %d boxes came up\n", answered, boxes);
        return Failed;
    }
    return Done;
}

static int tryPress(const char *name)
{
    AtspiAccessible *button = find(name);
    if (!button)
        return Failed;
    const int index = pressAction(button);
    gboolean pressed = FALSE;
    if (index >= 0) {
        AtspiAction *action = atspi_accessible_get_action_iface(button);
        GError *error = NULL;
        pressed = atspi_action_do_action(action, index, &error) && !error;
        if (error)
            g_error_free(error);
        g_object_unref(action);
    }
    printf("%s\n", pressed ? "pressed" : "refused");
    fflush(stdout);
    g_object_unref(button);
    return Done;
}

static int describe(char **names, int count)
{
    for (int i = 0; i < count; ++i) {
        AtspiAccessible *object = find(names[i]);
        if (!object)
            return Failed;
        char *description = atspi_accessible_get_description(object, NULL);
        printf("%s\t%s\n", names[i], description ? description : "");
        g_free(description);
        g_object_unref(object);
    }
    return Done;
}

static int text(const char *name)
{
    AtspiAccessible *object = find(name);
    if (!object)
        return Failed;
    AtspiText *textInterface = atspi_accessible_get_text_iface(object);
    if (!textInterface) {
        fprintf(stderr, "velunka-atspi-reader: \"%s\" has no text interface\n", name);
        return Failed;
    }
    const int count = atspi_text_get_character_count(textInterface, NULL);
    char *all = atspi_text_get_text(textInterface, 0, count, NULL);
    printf("%s\n", all ? all : "");
    g_free(all);
    g_object_unref(textInterface);
    g_object_unref(object);
    return Done;
}

static int typeInto(const char *name, const char *typed)
{
    AtspiAccessible *field = find(name);
    if (!field)
        return Failed;
    AtspiComponent *component = atspi_accessible_get_component_iface(field);
    const gboolean focused = component && atspi_component_grab_focus(component, NULL);
    if (component)
        g_object_unref(component);
    g_object_unref(field);
    if (!focused) {
        fprintf(stderr, "velunka-atspi-reader: \"%s\" does not take the focus\n", name);
        return Failed;
    }
    settle(0.3);
    GError *error = NULL;
    for (const char *c = typed; *c && !error; c = g_utf8_next_char(c)) {
        char *one = g_strndup(c, (gsize)(g_utf8_next_char(c) - c));
        atspi_generate_keyboard_event(0, one, ATSPI_KEY_STRING, &error);
        g_free(one);
        settle(0.02);
    }
    enum { ReturnKeysym = 0xff0d };
    if (!error)
        atspi_generate_keyboard_event(ReturnKeysym, NULL, ATSPI_KEY_SYM, &error);
    if (error) {
        fprintf(stderr, "velunka-atspi-reader: typing failed: %s\n", error->message);
        g_error_free(error);
        return Failed;
    }
    settle(0.3);
    printf("typed\n");
    fflush(stdout);
    return Done;
}

static int extents(const char *name)
{
    AtspiAccessible *object = find(name);
    if (!object)
        return Failed;
    AtspiComponent *component = atspi_accessible_get_component_iface(object);
    AtspiRect *rect = component ? atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, NULL) : NULL;
    if (rect)
        printf("%d %d %d %d\n", rect->x, rect->y, rect->width, rect->height);
    else
        fprintf(stderr, "velunka-atspi-reader: \"%s\" has no place on the screen\n", name);
    g_free(rect);
    if (component)
        g_object_unref(component);
    g_object_unref(object);
    return rect ? Done : Failed;
}

int main(int argc, char **argv)
{
    int boxes = 1;
    int first = 1;
    for (; first + 1 < argc && strncmp(argv[first], "--", 2) == 0; first += 2) {
        if (strcmp(argv[first], "--timeout") == 0)
            timeoutSeconds = atof(argv[first + 1]);
        else if (strcmp(argv[first], "--boxes") == 0)
            boxes = atoi(argv[first + 1]);
        else
            break;
    }
    if (first >= argc || timeoutSeconds <= 0 || boxes < 1) {
        fprintf(stderr, "usage: velunka-atspi-reader [--timeout S] [--boxes N] bus | describe NAME... | text NAME | press NAME | type NAME TEXT | extents NAME | try-press NAME\n");
        return Usage;
    }
    const char *command = argv[first];

    if (atspi_init() > 1 || !atspi_get_a11y_bus()) {
        fprintf(stderr, "velunka-atspi-reader: no accessibility bus could be reached\n");
        return NoBus;
    }
    /* What a screen reader keeps it learns from events; this reader asks every time instead. */
    AtspiAccessible *desktop = atspi_get_desktop(0);
    GError *error = NULL;
    atspi_accessible_get_child_count(desktop, &error);
    if (error) {
        fprintf(stderr, "velunka-atspi-reader: the accessibility registry does not answer: %s\n", error->message);
        return NoBus;
    }
    atspi_accessible_set_cache_mask(desktop, ATSPI_CACHE_NONE);
    g_object_unref(desktop);

    int status = Usage;
    if (strcmp(command, "bus") == 0 && first + 1 == argc)
        status = Done;
    else if (strcmp(command, "describe") == 0 && first + 1 < argc)
        status = describe(argv + first + 1, argc - first - 1);
    else if (strcmp(command, "text") == 0 && first + 2 == argc)
        status = text(argv[first + 1]);
    else if (strcmp(command, "press") == 0 && first + 2 == argc)
        status = press(argv[first + 1], boxes);
    else if (strcmp(command, "type") == 0 && first + 3 == argc)
        status = typeInto(argv[first + 1], argv[first + 2]);
    else if (strcmp(command, "extents") == 0 && first + 2 == argc)
        status = extents(argv[first + 1]);
    else if (strcmp(command, "try-press") == 0 && first + 2 == argc)
        status = tryPress(argv[first + 1]);
    else
        fprintf(stderr, "velunka-atspi-reader: unknown command or arguments: %s\n", command);
    atspi_exit();
    return status;
}
