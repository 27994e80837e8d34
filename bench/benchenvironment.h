// What the bench runs in: its own X server (Xvfb) with a session bus, started as xvfb-run and
// dbus-run-session start them, before QApplication, so that the driver and every program it
// starts use them; the facts of the machine the figures were taken on.
#pragma once

#include <QString>

#include <sys/types.h>

struct XSession
{
    pid_t server = -1;
    pid_t bus = -1;
    QString display;    // ":N", empty when no X server could be started
    QString busAddress; // empty when no session bus could be started
};

// Sets DISPLAY, DBUS_SESSION_BUS_ADDRESS and QT_QPA_PLATFORM for what it could start.
XSession startXSession();
void endXSession(XSession &session);

struct Machine
{
    QString cpu;
    int cores = 0;
    double memoryGiB = 0;
    QString kernel;
};

Machine thisMachine();
