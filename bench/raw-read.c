/* raw-read: the yardstick of velunka-cli read, the least any program does for one reading of the
 * board: open the device, set it raw at 57600 8N1, write the request, sleep the reply wait, read
 * once what has arrived, close. Plain C on libc alone, so that its start costs what a process's
 * start costs and no more. The bench passes the request and the wait from the panel's protocol.
 *   raw-read DEVICE WAIT_MS REQUEST_HEX      e.g. raw-read /dev/ttyS2 100 013F3FFC000000
 * Exits 0 if the board's whole reply (8 bytes) came, 1 if not, 2 for wrong arguments. */
#define _DEFAULT_SOURCE /* cfmakeraw */
#include <fcntl.h>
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

int main(int argc, char *argv[])
{
    unsigned char request[RequestSize];
    char *end = NULL;
    const long waitMs = argc == 4 ? strtol(argv[2], &end, 10) : -1;
    if (argc != 4 || *end != '\0' || waitMs < 0 || !parseRequest(argv[3], request)) {
        fprintf(stderr, "usage: raw-read DEVICE WAIT_MS REQUEST_HEX\n");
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
    /* A read takes what has arrived and never blocks for more, as the panel's one read. */
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    cfsetispeed(&settings, B57600);
    cfsetospeed(&settings, B57600);
    tcsetattr(fd, TCSANOW, &settings);

    const int written = write(fd, request, RequestSize) == RequestSize;
    const struct timespec wait = {waitMs / 1000, (waitMs % 1000) * 1000000L};
    nanosleep(&wait, NULL);
    unsigned char reply[256];
    const ssize_t got = read(fd, reply, sizeof reply);
    close(fd);
    return written && got == ReplySize ? 0 : 1;
}
