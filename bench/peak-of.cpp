// peak-of: runs a program and prints its peak resident memory in KiB (ru_maxrss from wait4),
// then exits with its status. The bench starts programs through it because a child's ru_maxrss
// keeps the resident size of the process that started it, and the bench itself is a large one.
// The CPU time (user and system) comes from the same wait4.
//   peak-of PROGRAM [ARGUMENT...]    prints "cpu <µs>" and "peak <KiB>" on standard error
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char *argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: peak-of PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid)
        return 127;
    const long long cpuUs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000LL + usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
    std::fprintf(stderr, "cpu %lld\npeak %ld\n", cpuUs, usage.ru_maxrss);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
