// Test helper: runs a headless game to its end and waits for as long as it makes progress.
// usage: run_frames FRAME_FILE STAND_SECONDS PROGRAM [ARGS...]
// The program runs with PLATFORM_FRAME_FILE=FRAME_FILE (the platform keeps the count of presented
// frames there) and its standard output and error as they are. run_frames exits with the
// program's exit code (128 + the signal for one ended by a signal) once it ends, however long its
// frames take on a loaded machine. Only a game that stands, presenting no new frame for
// STAND_SECONDS, is ended (killed) and reported with the frame it stood at: exit 124.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

// The count in the frame file: 20 digits and a newline; -1 while there is none (not yet
// written, or caught between writes).
long long FramesIn(const char* path) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f)
        return -1;
    char text[32] = {};
    const size_t n = std::fread(text, 1, 21, f);
    std::fclose(f);
    if (n != 21 || text[20] != '\n')
        return -1;
    return std::strtoll(text, nullptr, 10);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: run_frames FRAME_FILE STAND_SECONDS PROGRAM [ARGS...]\n");
        return 2;
    }
    const char* frameFile = argv[1];
    const long stand = std::strtol(argv[2], nullptr, 10);
    if (stand <= 0) {
        std::fprintf(stderr, "run_frames: STAND_SECONDS must be a positive number, not \"%s\"\n", argv[2]);
        return 2;
    }
    std::remove(frameFile);
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("run_frames: fork");
        return 2;
    }
    if (pid == 0) {
        setenv("PLATFORM_FRAME_FILE", frameFile, 1);
        execv(argv[3], argv + 3);
        std::perror("run_frames: exec");
        _exit(127);
    }
    long long frames = -1;
    auto advanced = std::chrono::steady_clock::now();
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        const long long now = FramesIn(frameFile);
        if (now > frames) {
            frames = now;
            advanced = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - advanced > std::chrono::seconds(stand)) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            std::fprintf(stderr, "run_frames: the game stood: no new frame for %ld s, at %s; ended it\n", stand,
                         frames < 0 ? "no frame yet" : ("frame " + std::to_string(frames)).c_str());
            return 124;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}
