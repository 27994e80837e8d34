// peak-of: runs a program and prints its peak resident memory in KiB (ru_maxrss from wait4),
// then exits with its status. The bench starts programs through it because a child's ru_maxrss
// keeps the resident size of the process that started it, and the bench itself is a large one.
//   peak-of PROGRAM [ARGUMENT...]    prints "peak <KiB>" on standard error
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
    std::fprintf(stderr, "peak %ld\n", usage.ru_maxrss);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
