/* raw-exchange: the yardstick of velunka-cli read and of a plan of readings, the least a program
 * does for a number of exchanges with the board: open the device, set it raw at 57600 8N1, then
 * for each exchange write the request and read until the board's whole reply (8 bytes) is in,
 * waiting at most the reply wait for it; close. A gap, if given, is the least time between the
 * writing of two requests. Plain C on libc alone. The bench passes the wait and the request from
 * the panel's protocol.
 *   raw-exchange DEVICE COUNT GAP_MS WAIT_MS REQUEST_HEX   e.g. raw-exchange /dev/ttyS2 11 0 100 013F3FFC000000
 * Exits 0 if every reply came whole, 1 if not, 2 for wrong arguments. */
#define _DEFAULT_SOURCE /* cfmakeraw */
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

enum { RequestSize = 7, ReplySize = 8 };

static int parseRequest(const char *hex, unsigned char *request)
{
    if (strlen(hex) != 2 * RequestSize)
        return 0;
    for (int i = 0; i < RequestSize; ++i)
        if (sscanf(hex + 2 * i, "%2hhx", &request[i]) != 1)
            return 0;
    return 1;
}

static long number(const char *text)
{
    char *end = NULL;
    const long value = strtol(text, &end, 10);
    return *text != '\0' && *end == '\0' && value >= 0 ? value : -1;
}

static long long nowNs(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}

static void sleepUntil(long long ns)
{
    const struct timespec until = {(time_t)(ns / 1000000000LL), (long)(ns % 1000000000LL)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, NULL) != 0) {
    }
}

/* Writes the request, then reads until the reply is whole or the wait has passed. */
static int exchange(int fd, const unsigned char *request, long waitMs)
{
    if (write(fd, request, RequestSize) != RequestSize)
        return 0;
    const long long due = nowNs() + waitMs * 1000000LL;
    unsigned char reply[256];
    size_t got = 0;
    while (got < ReplySize) {
        const long long left = due - nowNs();
        if (left <= 0)
            break;
        struct pollfd wanted = {fd, POLLIN, 0};
        if (poll(&wanted, 1, (int)((left + 999999) / 1000000)) <= 0)
            break;
        const ssize_t n = read(fd, reply + got, sizeof reply - got);
        if (n <= 0)
            break;
        got += (size_t)n;
    }
    return got == ReplySize;
}

int main(int argc, char *argv[])
{
    unsigned char request[RequestSize];
    const long count = argc == 6 ? number(argv[2]) : -1;
    const long gapMs = argc == 6 ? number(argv[3]) : -1;
    const long waitMs = argc == 6 ? number(argv[4]) : -1;
    if (argc != 6 || count < 1 || gapMs < 0 || waitMs < 0 || !parseRequest(argv[5], request)) {
        fprintf(stderr, "usage: raw-exchange DEVICE COUNT GAP_MS WAIT_MS REQUEST_HEX\n");
        return 2;
    }

    const int fd = open(argv[1], O_RDWR | O_NOCTTY);
    if (fd < 0)
        return 1;
    struct termios settings;
    if (tcgetattr(fd, &settings) != 0) {
        close(fd);
        return 1;
    }
    cfmakeraw(&settings);
    settings.c_cflag &= ~(tcflag_t)CSTOPB;
    settings.c_cflag |= CLOCAL | CREAD;
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    cfsetispeed(&settings, B57600);
    cfsetospeed(&settings, B57600);
    tcsetattr(fd, TCSANOW, &settings);

    int whole = 1;
    long long lastRequest = 0;
    for (long k = 0; k < count && whole; ++k) {
        if (k > 0 && gapMs > 0)
            sleepUntil(lastRequest + gapMs * 1000000LL);
        lastRequest = nowNs();
        whole = exchange(fd, request, waitMs);
    }
    close(fd);
    return whole ? 0 : 1;
}
