// Runs a command and prints its peak resident memory, in bytes, and its exit
// code to standard error: "peak_bytes exit_code". The command's standard
// output and standard error both go to this program's standard output.
//
// A process's peak memory as the kernel counts it (ru_maxrss) includes the
// memory of the process it was forked from until its exec, so a command
// started by a large parent (a benchmark script holding the file it made)
// would show the parent's size; started from this small program, it shows
// its own.
//
//     peak_memory COMMAND [ARGUMENT...]
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>

extern char** environ;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: peak_memory COMMAND [ARGUMENT...]\n");
        return 2;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t child = 0;
    if (posix_spawnp(&child, argv[1], &actions, nullptr, argv + 1, environ) != 0) {
        std::perror(argv[1]);
        return 2;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child) {
        std::perror("wait4");
        return 2;
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // Linux counts ru_maxrss in kilobytes.
    std::fprintf(stderr, "%ld %d\n", usage.ru_maxrss * 1024L, code);
    return 0;
}
