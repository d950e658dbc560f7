// Processes started from a Windows command line, over fork and exec: the line is split into
// arguments, the program is found along PATH, and a reaper thread waits for the child, keeps its
// exit code and signals its process and thread handles (manual-reset events) when it ends. Also
// the environment reader.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "internal.h"
#include "registry.h"
#include "winprocess.h"

namespace {

// Shared by the reaper thread and the handle calls; `lock` guards `ended` and `exitCode`, and
// `exitCode` reads STILL_ACTIVE until the reaper records the end.
struct ChildProcess {
    pid_t pid = 0;
    std::mutex lock;
    bool ended = false;
    DWORD exitCode = STILL_ACTIVE;
};

// Handle values are reused once closed: a new process replaces whatever an old value named.
std::mutex g_ChildLock;
// The process handle and the thread handle of one start both map to the same ChildProcess, so
// either one works with GetExitCodeProcess and TerminateProcess.
std::map<HANDLE, std::shared_ptr<ChildProcess>>& Children() {
    static auto* children = new std::map<HANDLE, std::shared_ptr<ChildProcess>>; // never destroyed
    return *children;
}

// Returns a shared_ptr copy, so the record stays usable after g_ChildLock is released even if the
// entry is replaced.
std::shared_ptr<ChildProcess> FindChild(HANDLE handle) {
    std::lock_guard<std::mutex> guard(g_ChildLock);
    auto it = Children().find(handle);
    return it == Children().end() ? nullptr : it->second;
}

// Windows rules, simplified: blanks and tabs separate words, double quotes group, \" is a quote
// and backslashes elsewhere are plain characters.
std::vector<std::string> SplitCommandLine(const char* line) {
    // Worked example: `a "b c" \"d` gives the words `a`, `b c` and `"d`; a bare `""` still yields
    // an empty word, because a quote sets inWord.
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (const char* p = line; *p; ++p) {
        if (*p == '\\' && p[1] == '"') {
            word += '"';
            inWord = true;
            ++p;
        } else if (*p == '"') {
            quoted = !quoted;
            inWord = true;
        } else if ((*p == ' ' || *p == '\t') && !quoted) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += *p;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

bool IsExecutable(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The program's path: as given when it holds a '/', else the first match along PATH.
bool FindProgram(const std::string& name, std::string* path) {
    if (name.find('/') != std::string::npos) {
        *path = name;
        return IsExecutable(name);
    }
    const char* search = std::getenv("PATH");
    std::string list = search ? search : "/usr/bin:/bin";
    size_t start = 0;
    // `<=` lets an empty last entry be tried. With "/usr/bin:", start reaches 9, which equals the
    // size, so the empty entry is searched as "."; without the trailing colon, start becomes
    // size+1 and the loop ends.
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        std::string dir = list.substr(start, end - start);
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
        if (IsExecutable(candidate)) {
            *path = candidate;
            return true;
        }
        start = end + 1;
    }
    return false;
}

// Blocks in waitpid, retrying on EINTR. The exit code becomes the exit status, 128 plus the signal
// for a killed child (SIGKILL gives 137), or 1 if waitpid failed. The events are set only after
// the code is stored under the lock, so a waiter that wakes reads the final value.
void Reap(std::shared_ptr<ChildProcess> child, HANDLE processEvent, HANDLE threadEvent) {
    int status = 0;
    pid_t got;
    do {
        got = waitpid(child->pid, &status, 0);
    } while (got < 0 && errno == EINTR);
    {
        std::lock_guard<std::mutex> guard(child->lock);
        child->ended = true;
        if (got < 0)
            child->exitCode = 1;
        else if (WIFEXITED(status))
            child->exitCode = DWORD(WEXITSTATUS(status));
        else
            child->exitCode = DWORD(128 + WTERMSIG(status));
    }
    SetEvent(processEvent);
    SetEvent(threadEvent);
    CloseHandle(processEvent);
    CloseHandle(threadEvent);
}

HANDLE Duplicate(HANDLE handle) {
    HANDLE copy = nullptr;
    DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS);
    return copy;
}

}  // namespace

PLATAPI BOOL CreateProcessA(LPCSTR application, LPSTR commandLine, void*, void*, BOOL, DWORD flags, void*,
                            LPCSTR directory, STARTUPINFOA*, PROCESS_INFORMATION* information) {
    // Only the command-line form is handled: an application name or a working directory is
    // refused.
    if (application || !commandLine || directory) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<std::string> words = SplitCommandLine(commandLine);
    std::string program;
    if (words.empty() || !FindProgram(words[0], &program)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    const bool suspended = (flags & CREATE_SUSPENDED) != 0;
    pid_t pid = fork();
    if (pid < 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    if (pid == 0) {
        // The program gets the starter's own SIGPIPE action, not the one the platform uses.
        plat::detail::RestoreStartersSignals();
        // The child stops itself before exec, so a suspended start has not yet run any of the
        // program.
        if (suspended) raise(SIGSTOP);
        execv(program.c_str(), argv.data());
        // Reached only if execv fails; the reaper then reports exit code 127.
        _exit(127);
    }
    // Waits until the child has actually stopped, so the handles come back with the child in its
    // stopped state.
    if (suspended) {
        int status = 0;
        while (waitpid(pid, &status, WUNTRACED) < 0 && errno == EINTR) {
        }
    }
    auto child = std::make_shared<ChildProcess>();
    child->pid = pid;
    HANDLE process = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    {
        std::lock_guard<std::mutex> guard(g_ChildLock);
        Children()[process] = child;
        Children()[thread] = child;
    }
    // The reaper gets its own duplicates of the event handles, so the caller may close the
    // returned handles at any time without the reaper's SetEvent and CloseHandle hitting a closed
    // handle.
    std::thread(Reap, child, Duplicate(process), Duplicate(thread)).detach();
    if (information) {
        information->hProcess = process;
        information->hThread = thread;
        information->dwProcessId = DWORD(pid);
        // There is no separate thread id; the pid serves as both.
        information->dwThreadId = DWORD(pid);
    } else {
        CloseHandle(process);
        CloseHandle(thread);
    }
    return TRUE;
}

PLATAPI BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode) {
    std::shared_ptr<ChildProcess> child = FindChild(process);
    if (!child || !exitCode) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(child->lock);
    *exitCode = child->exitCode;
    return TRUE;
}

PLATAPI BOOL TerminateProcess(HANDLE process, UINT) {
    std::shared_ptr<ChildProcess> child = FindChild(process);
    if (!child) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(child->lock);
    // Skips the kill once the reaper has recorded the end. The requested exit code is ignored, so
    // the reaper later reports 137.
    if (!child->ended) kill(child->pid, SIGKILL);
    return TRUE;
}

PLATAPI DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size) {
    const char* value = name ? std::getenv(name) : nullptr;
    if (!value) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    const size_t length = std::strlen(value);
    // The Windows size contract applies. For the value "abc", a size of 3 returns 4 (the size
    // needed, including the terminator) and copies nothing; a size of 4 copies the value and
    // returns 3.
    if (!buffer || length >= size) return DWORD(length + 1);
    std::memcpy(buffer, value, length + 1);
    return DWORD(length);
}
