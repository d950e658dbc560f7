// The registry file: values of every type survive a round trip through the file, keys and names
// compare without case, sizes follow the Windows rules, machines do not share a file, writers in
// several processes lose nothing, a damaged file is read as far as it can be, and a missing file that
// PLATFORM_REGISTRY names is reported once.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform_fixture.h"
#include "registry.h"

namespace {
using plattest::HeadlessTest;

// The key most tests use, under HKEY_LOCAL_MACHINE; in the file its segments appear with single
// backslashes inside the bracketed section header, as the round-trip test checks.
constexpr const char* kGameKey = "SOFTWARE\\Brellwick\\Ghoulden\\1.00";

// Each test gets its own registry file inside the fixture's scratch directory, so no test sees
// another's keys, and the directory holding that file does not exist until the first write makes
// it.
class RegistryTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        // Only the path is set here; nothing is created, which FileAppearsOnTheFirstWriteOnly
        // relies on.
        file = scratch + "/machine/registry.ini";
        plat::SetRegistryPath(file);
    }
    void TearDown() override {
        // An empty path hands the choice back to the environment, as
        // RegistryPathComesFromTheEnvironmentUnlessSet shows, so later tests do not keep using
        // this file after the base TearDown deletes the scratch directory.
        plat::SetRegistryPath("");
        HeadlessTest::TearDown();
    }
    // Opens the key or creates it with full access. A failure is recorded without stopping the
    // test and leaves the returned handle null. The disposition pointer is passed straight through
    // so callers can see whether the key was new.
    HKEY Create(const char* path = kGameKey, DWORD* disposition = nullptr) {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                  nullptr, &key, disposition),
                  ERROR_SUCCESS);
        return key;
    }
    // Reads a value through a fresh handle, so it comes from the file.
    LONG Query(const char* path, const char* name, DWORD* type, std::vector<uint8_t>* data) {
        HKEY key = nullptr;
        LONG rc = RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key);
        if (rc != ERROR_SUCCESS)
            return rc;
        // The first query passes no buffer, so it only reports the value's size in bytes; the
        // second reads into a buffer of exactly that size.
        DWORD size = 0;
        rc = RegQueryValueExA(key, name, nullptr, type, nullptr, &size);
        if (rc == ERROR_SUCCESS) {
            // The fill byte makes any byte the query fails to write show up as a mismatch against
            // the expected bytes.
            data->assign(size, 0xEE);
            rc = RegQueryValueExA(key, name, nullptr, type, data->data(), &size);
        }
        // Reached on success and on a failed query alike, so the handle is never left open; a
        // failed open returns earlier with no handle to close.
        RegCloseKey(key);
        return rc;
    }
    // The path of this test's registry file, read back as text where a test checks the layout.
    std::string file;
};

TEST_F(RegistryTest, ValuesOfEveryTypeRoundTripThroughTheFile) {
    struct Case {
        const char* name;
        DWORD type;
        std::vector<uint8_t> bytes; // as passed in; REG_SZ with its terminator
    };
    // Copies the string together with its terminating zero, so sz("") is the single byte 0 and
    // each REG_SZ case compares its terminator too.
    auto sz = [](const std::string& s) { return std::vector<uint8_t>(s.c_str(), s.c_str() + s.size() + 1); };
    // The cases cover quotes, backslashes, control characters and a high byte in both names and
    // data, an empty string, the unnamed default value, zero-length binary data, and a type given
    // only by number, all of which must come back unchanged.
    const Case cases[] = {
        {"SourcePath", REG_SZ, sz("C:\\Games\\Ghoulden")},
        {"Quoted \"name\" \\ here", REG_SZ, sz("line one\nline \"two\"\r\t\x01 \xA3 end  ")},
        {"Empty", REG_SZ, sz("")},
        {"", REG_SZ, sz("the default value")},
        {"Players", REG_DWORD, {0x2A, 0, 0, 0}},
        {"All bits", REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"KeyMap", REG_BINARY, {0x00, 0x01, 0x7F, 0x80, 0xFF}},
        {"Nothing", REG_BINARY, {}},
        {"Multi", 7, {'a', 0, 'b', 0, 0}},
    };
    // Everything is written through one handle, which is closed before any read, so each read
    // through Query has to come from the file.
    HKEY key = Create();
    for (const Case& c : cases)
        ASSERT_EQ(RegSetValueExA(key, c.name, 0, c.type, c.bytes.data(), static_cast<DWORD>(c.bytes.size())),
                  ERROR_SUCCESS)
            << c.name;
    RegCloseKey(key);
    for (const Case& c : cases) {
        DWORD type = 0;
        std::vector<uint8_t> got;
        ASSERT_EQ(Query(kGameKey, c.name, &type, &got), ERROR_SUCCESS) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(got, c.bytes) << c.name;
    }
    // The file is text a person can read.
    const std::string text = plattest::ReadText(file);
    // In the file the header names the root and the path with single backslashes; the C++ literal
    // doubles them.
    EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brellwick\\Ghoulden\\1.00]"), std::string::npos) << text;
    // A DWORD is written as eight lowercase hex digits: 0x2A becomes 0000002a.
    EXPECT_NE(text.find("\"Players\"=dword:0000002a"), std::string::npos) << text;
    // Binary data is written as two lowercase hex digits per byte, separated by commas.
    EXPECT_NE(text.find("\"KeyMap\"=hex:00,01,7f,80,ff"), std::string::npos) << text;
    // String data is quoted with each backslash doubled, so C:\Games\... appears in the file as
    // "C:\\Games\\...", and the literal here doubles each of those again.
    EXPECT_NE(text.find("\"SourcePath\"=sz:\"C:\\\\Games\\\\Ghoulden\""), std::string::npos) << text;
}

TEST_F(RegistryTest, HandWrittenFileIsReadAndDamagedLinesAreSkippedButKept) {
    // Written out line by line from the layout at the top of registry.cpp, CR LF line ends.
    const std::string text =
        "; hand-written\r\n"
        "\"Orphan\"=dword:00000001\r\n"                        // a value before any key: ignored
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brellwick\\Ghoulden\\1.00]\r\n"
        "\"SourcePath\"=sz:\"D:\\\\\"\r\n"
        "\"Level\"=dword:10\r\n"                                // short hex is fine
        "\"Broken hex\"=hex:0g,11\r\n"                          // damaged
        "\"No end quote=sz:\"x\"\r\n"                           // damaged
        "\"Too big\"=dword:123456789\r\n"                       // damaged
        "\"Bytes\"=hex:de,ad\r\n"
        "garbage line\r\n"
        "[hkey_local_machine\\software\\brellwick\\ghoulden\\1.00]\r\n" // same key again: continues it
        "\"Level\"=dword:00000011\r\n"                          // a later line wins
        "@=sz:\"def\"\r\n";
    // The file exists before any registry call, so the first read parses the text as written.
    plattest::WriteText(file, text);
    struct Case {
        const char* name;
        LONG rc;
        DWORD type;
        std::vector<uint8_t> bytes;
    };
    // A null name reads the value written as @. Level comes out as 0x11: the short dword:10 is
    // read first, but the same section reappears in other case and its later line replaces it.
    // Orphan stands before any section, so the game key never holds it.
    const Case cases[] = {
        {"SourcePath", ERROR_SUCCESS, REG_SZ, {'D', ':', '\\', 0}},
        {"Level", ERROR_SUCCESS, REG_DWORD, {0x11, 0, 0, 0}},
        {"Bytes", ERROR_SUCCESS, REG_BINARY, {0xDE, 0xAD}},
        {nullptr, ERROR_SUCCESS, REG_SZ, {'d', 'e', 'f', 0}},
        {"Broken hex", ERROR_FILE_NOT_FOUND, 0, {}},
        {"Too big", ERROR_FILE_NOT_FOUND, 0, {}},
        {"Orphan", ERROR_FILE_NOT_FOUND, 0, {}},
    };
    for (const Case& c : cases) {
        DWORD type = 0;
        std::vector<uint8_t> got;
        // The null name is printed as @ in the failure message.
        EXPECT_EQ(Query(kGameKey, c.name, &type, &got), c.rc) << (c.name ? c.name : "@");
        if (c.rc == ERROR_SUCCESS) {
            EXPECT_EQ(type, c.type);
            EXPECT_EQ(got, c.bytes) << (c.name ? c.name : "@");
        }
    }
    // A write keeps what it could not read, so nothing a person typed is thrown away.
    HKEY key = Create();
    DWORD v = 5;
    ASSERT_EQ(RegSetValueExA(key, "New", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_SUCCESS);
    RegCloseKey(key);
    const std::string after = plattest::ReadText(file);
    // Lines that were never parsed, damaged values and the comment line must all still be there
    // beside the new value.
    for (const char* kept : {"garbage line", "\"Broken hex\"=hex:0g,11", "; hand-written", "\"New\"=dword:00000005"})
        EXPECT_NE(after.find(kept), std::string::npos) << kept << "\n" << after;
}

TEST_F(RegistryTest, KeysAndValueNamesCompareWithoutCase) {
    DWORD disposition = 0;
    HKEY key = Create(kGameKey, &disposition);
    // The first call makes the key, which the second call, spelled in other case, then only opens.
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    RegCloseKey(Create("software\\BRELLWICK\\ghoulden\\1.00", &disposition));
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    const char text[] = "abc";
    // Four bytes: "abc" with its terminator.
    ASSERT_EQ(RegSetValueExA(key, "TargetPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), 4), ERROR_SUCCESS);
    // Only two bytes, "ab" without a terminator, under the same name in other case; it replaces
    // the first value and is read back with a zero appended, three bytes in all.
    ASSERT_EQ(RegSetValueExA(key, "TARGETPATH", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), 2), ERROR_SUCCESS);
    RegCloseKey(key);
    DWORD type;
    std::vector<uint8_t> got;
    EXPECT_EQ(Query("SOFTWARE\\brellwick\\GHOULDEN\\1.00", "targetpath", &type, &got), ERROR_SUCCESS);
    EXPECT_EQ(got, (std::vector<uint8_t>{'a', 'b', 0})) << "the second write replaced the first";

    struct OpenCase {
        const char* path;
        LONG rc;
    };
    // Creating the deep key made its parents, so Software opens; Brell is only the start of a
    // segment and matches nothing; an empty path opens the root itself.
    for (const OpenCase& c : {OpenCase{"Software", ERROR_SUCCESS}, OpenCase{"SOFTWARE\\Brellwick", ERROR_SUCCESS},
                              OpenCase{"Software\\Brell", ERROR_FILE_NOT_FOUND},
                              OpenCase{"SOFTWARE\\Brellwick\\Ghoulden\\1.00\\Missing", ERROR_FILE_NOT_FOUND},
                              OpenCase{"", ERROR_SUCCESS}}) {
        HKEY k = nullptr;
        EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, c.path, 0, KEY_READ, &k), c.rc) << c.path;
        if (k)
            RegCloseKey(k);
    }
    HKEY k = nullptr;
    // The same path under HKEY_CURRENT_USER finds nothing.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kGameKey, 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND)
        << "another root is another tree";
}

TEST_F(RegistryTest, QuerySizesFollowTheWindowsRules) {
    HKEY key = Create();
    const char text[] = "Ghoulden";
    // sizeof text is 9, the eight letters plus the terminator.
    RegSetValueExA(key, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
    DWORD type = 0, size = 0;
    EXPECT_EQ(RegQueryValueExA(key, "Name", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 9u) << "the terminator counts";
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    char buf[16];
    std::memset(buf, 'z', sizeof buf);
    // Four bytes is too small for nine, so the call returns ERROR_MORE_DATA, sets size to the 9
    // needed and leaves the buffer untouched.
    size = 4;
    EXPECT_EQ(RegQueryValueExA(key, "Name", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 9u);
    EXPECT_EQ(buf[0], 'z') << "nothing is written into a buffer that is too small";
    size = 9;
    // With the exact size the read succeeds; the type pointer may be null.
    EXPECT_EQ(RegQueryValueExA(key, "Name", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size), ERROR_SUCCESS);
    EXPECT_STREQ(buf, "Ghoulden");
    // A data buffer with no size pointer is refused.
    EXPECT_EQ(RegQueryValueExA(key, "Name", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegQueryValueExA(key, "Absent", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    DWORD small = 1;
    // A REG_DWORD given only two bytes is refused.
    EXPECT_EQ(RegSetValueExA(key, "Bad", 0, REG_DWORD, reinterpret_cast<BYTE*>(&small), 2), ERROR_INVALID_PARAMETER);
    RegCloseKey(key);
}

TEST_F(RegistryTest, FileAppearsOnTheFirstWriteOnly) {
    HKEY key = nullptr;
    // Opening for reading creates neither the key nor the file.
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kGameKey, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(std::filesystem::exists(file));
    key = Create();
    EXPECT_TRUE(std::filesystem::exists(file)) << "creating a key is a write";
    RegCloseKey(key);
}

TEST_F(RegistryTest, HandlesAndDeletion) {
    HKEY key = Create();
    RegCloseKey(Create("SOFTWARE\\Brellwick\\Ghoulden\\1.00\\Child"));
    DWORD v = 1;
    RegSetValueExA(key, "Gone", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4);
    // Value names compare without case when deleting too; deleting the same value a second time
    // finds nothing.
    EXPECT_EQ(RegDeleteValueA(key, "gone"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueA(key, "gone"), ERROR_FILE_NOT_FOUND);
    // The key still has Child beneath it, so deleting it is refused.
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, kGameKey), ERROR_ACCESS_DENIED) << "a key with subkeys stays";
    // The subkey is named relative to the open handle and without regard to case.
    EXPECT_EQ(RegDeleteKeyA(key, "child"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(key, "child"), ERROR_FILE_NOT_FOUND);
    HKEY parent = nullptr;
    // Deleting the child leaves its parent in place.
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Brellwick\\Ghoulden", 0, KEY_READ, &parent), ERROR_SUCCESS);
    RegCloseKey(parent);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // A handle that is already closed is reported invalid, both for closing and for writes.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegSetValueExA(key, "x", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_INVALID_HANDLE);
    // Closing a predefined root key succeeds.
    EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
    // A null pointer for the result handle is refused.
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kGameKey, 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryTest, TwoMachinesKeepTwoFiles) {
    const std::string other = scratch + "/other/registry.ini";
    DWORD one = 1, two = 2;
    HKEY key = Create();
    RegSetValueExA(key, "Id", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4);
    RegCloseKey(key);
    // From here on every call uses the second file, which does not have the key yet, so Create
    // makes it anew there.
    plat::SetRegistryPath(other);
    EXPECT_EQ(plat::RegistryPath(), other);
    key = Create();
    RegSetValueExA(key, "Id", 0, REG_DWORD, reinterpret_cast<BYTE*>(&two), 4);
    RegCloseKey(key);
    // Switches back to each file in turn and reads through a fresh handle; each must hold only the
    // Id written while it was the current file.
    for (auto [path, want] : {std::pair{file, 1}, std::pair{other, 2}}) {
        plat::SetRegistryPath(path);
        DWORD type;
        std::vector<uint8_t> got;
        ASSERT_EQ(Query(kGameKey, "Id", &type, &got), ERROR_SUCCESS);
        EXPECT_EQ(got[0], want) << path;
    }
}

TEST_F(RegistryTest, RegistryPathComesFromTheEnvironmentUnlessSet) {
    // With no path set, the environment decides where the file is.
    plat::SetRegistryPath("");
    setenv("PLATFORM_REGISTRY", (scratch + "/env.ini").c_str(), 1);
    // A path from PLATFORM_REGISTRY is used as given.
    EXPECT_EQ(plat::RegistryPath(), scratch + "/env.ini");
    unsetenv("PLATFORM_REGISTRY");
    // HOME is saved so it can be put back, or unset again, for the tests that follow in this
    // process.
    const char* home = getenv("HOME");
    const std::string oldHome = home ? home : "";
    setenv("HOME", scratch.c_str(), 1);
    // With neither a set path nor PLATFORM_REGISTRY, the file is a fixed name under $HOME/.config.
    EXPECT_EQ(plat::RegistryPath(), scratch + "/.config/brellwick/registry.ini");
    if (home)
        setenv("HOME", oldHome.c_str(), 1);
    else
        unsetenv("HOME");
}

// A process whose PLATFORM_REGISTRY names a file that is not there says so once on stderr, naming
// the file as given and where it was looked for, and goes on as before: reads find nothing and the
// first write creates the file. A file that is there prints nothing. Each case runs in a child of
// its own, the process whose environment names the file, so that "once" starts afresh.
TEST_F(RegistryTest, AMissingFileNamedByTheEnvironmentIsReportedOnce) {
    // The file for the case where the named file exists, holding the game key with one value.
    plattest::WriteText(scratch + "/there/registry.ini",
                        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brellwick\\Ghoulden\\1.00]\n\"Id\"=dword:00000007\n");
    // The child's working directory, against which the relative case's path is resolved.
    std::filesystem::create_directories(scratch + "/cwd");
    struct Case {
        const char* what;
        std::string named;             // PLATFORM_REGISTRY, the child working in scratch/cwd
        std::string where;             // the file it stands for
        std::vector<std::string> said; // what the one stderr line holds; empty: no line at all
    };
    // In the relative case the line must give both the path as named and where it was looked for
    // under the child's working directory.
    const Case cases[] = {
        {"absolute, missing", scratch + "/gone/registry.ini", scratch + "/gone/registry.ini",
         {"platform: ", scratch + "/gone/registry.ini", "PLATFORM_REGISTRY", "does not exist"}},
        {"relative, missing", "gone/registry.ini", scratch + "/cwd/gone/registry.ini",
         {"platform: ", "gone/registry.ini", scratch + "/cwd/gone/registry.ini", "does not exist"}},
        {"there", scratch + "/there/registry.ini", scratch + "/there/registry.ini", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A case expects a report exactly when it lists what the report must say.
        const bool missing = !c.said.empty();
        const std::string errPath = scratch + "/stderr.txt";
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Standard error goes to a file the parent reads afterwards; code 10 marks a failed
            // redirect or chdir.
            const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (err < 0 || dup2(err, 2) < 0 || chdir((scratch + "/cwd").c_str()) != 0)
                _exit(10);
            // Drops the path the fixture set before forking, so the environment variable is what
            // names the file.
            plat::SetRegistryPath("");
            setenv("PLATFORM_REGISTRY", c.named.c_str(), 1);
            // Reads, twice over, then a write and a read of what it wrote.
            for (int i = 0; i < 2; ++i) {
                HKEY key = nullptr;
                const LONG rc = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kGameKey, 0, KEY_READ, &key);
                // A missing file reads as no key, both times, yet only one line may be printed;
                // codes 11 to 13 tell which step went wrong.
                if (rc != (missing ? ERROR_FILE_NOT_FOUND : ERROR_SUCCESS))
                    _exit(11);
                if (key)
                    RegCloseKey(key);
            }
            HKEY key = nullptr;
            DWORD v = 9;
            // A missing file and its missing directory must not stop the first write: it creates
            // both.
            if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kGameKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
                    ERROR_SUCCESS ||
                RegSetValueExA(key, "New", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4) != ERROR_SUCCESS)
                _exit(12);
            DWORD size = 4;
            if (RegQueryValueExA(key, "New", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size) != ERROR_SUCCESS ||
                v != 9)
                _exit(13);
            RegCloseKey(key);
            // _exit does not flush stdio buffers, so anything still buffered is written to the
            // file first.
            std::fflush(stderr);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        // Holds in all three cases, since every child writes.
        EXPECT_TRUE(std::filesystem::exists(c.where)) << "the first write makes the file";
        const std::string said = plattest::ReadText(errPath);
        if (!missing) {
            EXPECT_EQ(said, "");
            continue;
        }
        ASSERT_FALSE(said.empty()) << "nothing said about the missing file";
        // The first newline is the last character only when exactly one line was printed.
        EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line, once:\n" << said;
        for (const std::string& part : c.said)
            EXPECT_NE(said.find(part), std::string::npos) << part << " in:\n" << said;
    }
}

// Creates or opens the game key and writes count DWORD values named prefix plus index, each
// holding its index; return codes are ignored, so a lost write shows only as a missing value.
void WriteMany(const char* prefix, int count) {
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, kGameKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    for (int i = 0; i < count; ++i) {
        DWORD v = static_cast<DWORD>(i);
        const std::string name = prefix + std::to_string(i);
        RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4);
    }
    RegCloseKey(key);
}

// Counts "=dword:" in the file text, one for each DWORD value line.
int CountValues(const std::string& text) {
    int n = 0;
    for (size_t at = text.find("=dword:"); at != std::string::npos; at = text.find("=dword:", at + 1))
        ++n;
    return n;
}

TEST_F(RegistryTest, WritersInTwoProcessesLoseNothing) {
    constexpr int kEach = 40;
    pid_t children[2];
    const char* prefixes[2] = {"a", "b"};
    // Each child writes 40 values of its own names into the same file; a value lost to an
    // interleaved rewrite would make the count fall below 80.
    for (int c = 0; c < 2; ++c) {
        children[c] = fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            WriteMany(prefixes[c], kEach);
            _exit(0);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(CountValues(plattest::ReadText(file)), 2 * kEach);
    DWORD type;
    std::vector<uint8_t> got;
    // b39 is the last value the second child wrote, and it holds 39.
    EXPECT_EQ(Query(kGameKey, "b39", &type, &got), ERROR_SUCCESS);
    EXPECT_EQ(got[0], 39);
}

TEST_F(RegistryTest, WritersInTwoThreadsLoseNothing) {
    // Two threads of one process write 20 values each into the same file; all 40 must be there
    // afterwards.
    std::thread a(WriteMany, "a", 20);
    std::thread b(WriteMany, "b", 20);
    a.join();
    b.join();
    EXPECT_EQ(CountValues(plattest::ReadText(file)), 40);
}

TEST_F(RegistryTest, AWriteThatCannotBeStoredReportsFailure) {
    // A plain file stands where the registry file's directory has to be, so the file cannot be
    // created.
    plattest::WriteText(scratch + "/blocker", "a file where a folder should be");
    plat::SetRegistryPath(scratch + "/blocker/registry.ini");
    HKEY key = nullptr;
    // Keeps the failure report off the test output; the captured text is thrown away.
    testing::internal::CaptureStderr();
    EXPECT_NE(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kGameKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    testing::internal::GetCapturedStderr();
    // A create that fails leaves the result handle null.
    EXPECT_EQ(key, nullptr);
}

}  // namespace
