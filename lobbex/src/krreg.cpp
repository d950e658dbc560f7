// The registry reads of the network library: the install directories and the binary manifest
// entries under HKEY_LOCAL_MACHINE "Software\Brellwick\Torvane".
#include "krreg.h"

#include <cstring>
#include <string>

#include "krlog.h"

namespace {

// Root key of the manifest entries; LoadManifestEntry opens each subkey it is given beneath it.
constexpr char kServiceKey[] = "Software\\Brellwick\\Torvane";
// LookupDirectory opens this key only when the caller passes no key of its own.
constexpr char kMainKey[] = "Software\\Brellwick\\Torvane\\Main";

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// Trims in place from the end, so "a\\/" becomes "a", and a text made only of separators becomes
// empty.
void StripTrailingSeparators(char* text) {
    size_t n = std::strlen(text);
    while (n > 0 && IsSeparator(text[n - 1])) text[--n] = 0;
}

enum class Read { Found, Missing, TooLong };

// Reads a text value into `buffer` (`size` counting the terminator), always terminated.
Read ReadText(HKEY key, const char* name, char* buffer, uint32_t size) {
    // `length` goes in as the buffer size and comes back as the bytes stored, counting the
    // terminator when the value has one.
    DWORD type = 0, length = size;
    LONG rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &length);
    if (rc == ERROR_MORE_DATA) return Read::TooLong;
    if (rc != ERROR_SUCCESS) return Read::Missing;
    // A value stored without a terminator gets one only if a byte of room is left: 8 unterminated
    // bytes in an 8-byte buffer are TooLong. For an empty value the short-circuit keeps
    // `buffer[-1]` from being read.
    if (length == 0 || buffer[length - 1] != 0) {
        if (length >= size) return Read::TooLong;
        buffer[length] = 0;
    }
    return Read::Found;
}

// When `first` names a value that is present, that value is a complete directory, used with only
// its trailing separators trimmed. Otherwise `second` names a root, and the subdirectory is joined
// to it.
int Lookup(HKEY key, const char* first, const char* second, const char* subdirectory, char* buffer, uint32_t size) {
    if (first) {
        Read r = ReadText(key, first, buffer, size);
        if (r == Read::TooLong) return KR_DIR_TOO_LONG;
        if (r == Read::Found) {
            StripTrailingSeparators(buffer);
            return KR_DIR_FOUND;
        }
    }
    Read r = ReadText(key, second, buffer, size);
    // Missing is reported only for the root; a missing `first` value falls through to it.
    if (r == Read::Missing) return KR_DIR_NO_ROOT;
    if (r == Read::TooLong) return KR_DIR_TOO_LONG;
    // Exactly one separator at the end, a backslash.
    size_t n = std::strlen(buffer);
    // Trace: the root "C:\G//" collapses to "C:\G\". The subdirectory "\bin\" loses its leading
    // separator, which gives "C:\G\bin\", and the final strip leaves "C:\G\bin".
    if (n > 0 && IsSeparator(buffer[n - 1])) {
        while (n > 1 && IsSeparator(buffer[n - 2])) buffer[--n] = 0;
        buffer[n - 1] = '\\';
    } else {
        // Room is needed for the appended backslash and the terminator.
        if (n + 2 > size) return KR_DIR_TOO_LONG;
        buffer[n++] = '\\';
        buffer[n] = 0;
    }
    const char* sub = subdirectory ? subdirectory : "";
    while (IsSeparator(*sub)) ++sub;
    size_t extra = std::strlen(sub);
    // The `+ 1` is for the subdirectory's terminator, which the copy also takes.
    if (n + extra + 1 > size) return KR_DIR_TOO_LONG;
    std::memcpy(buffer + n, sub, extra + 1);
    StripTrailingSeparators(buffer);
    return KR_DIR_FOUND;
}

}  // namespace

int LookupDirectory(const char* first, const char* second, const char* subdirectory, char* buffer, uint32_t size,
                    HKEY key) {
    if (!buffer || size == 0 || !second) return KR_DIR_TOO_LONG;
    // A return before any read leaves the caller an empty text.
    buffer[0] = 0;
    HKEY use = key;
    if (!use && RegOpenKeyExA(HKEY_LOCAL_MACHINE, kMainKey, 0, KEY_READ, &use) != ERROR_SUCCESS) return KR_DIR_NO_KEY;
    int result = Lookup(use, first, second, subdirectory, buffer, size);
    // Only a key opened here is closed; a key passed in stays open for the caller.
    if (!key) RegCloseKey(use);
    return result;
}

int LoadManifestEntry(const char* subkey, const char* valueName, void* buffer, uint32_t* size, int warn) {
    std::string path = std::string(kServiceKey) + "\\" + (subkey ? subkey : "");
    // With no `size` pointer the expected length is 0, so only an empty value passes the length
    // test.
    const uint32_t expected = size ? *size : 0;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
        if (warn) KrWarn("LoadManifestEntry::Unable to open registry key (%s).", path.c_str());
        return KR_REG_NO_KEY;
    }
    DWORD type = 0, actual = 0;
    // This first query passes no buffer and learns only the type and the stored length.
    LONG rc = RegQueryValueExA(key, valueName, nullptr, &type, nullptr, &actual);
    int result = KR_REG_OK;
    if (rc != ERROR_SUCCESS) {
        if (warn)
            KrWarn("KrLoadBinaryObject::Unable to read value from registry (err:%d).\r\nKey:'%s'  Name:'%s' len:%d",
                   (int)rc, path.c_str(), valueName ? valueName : "", (int)expected);
        RegCloseKey(key);
        return KR_REG_UNREADABLE;
    }
    // The type is tested only when the caller wants warnings: a quiet reader (the trace word's
    // override) takes any value of the expected length, a 4-byte number as well as binary bytes.
    // The length is always tested, so a short or long value is never copied.
    if (warn && type != REG_BINARY) {
        KrWarn("KrLoadBinaryObject::Value in registry has wrong type.");
        result = KR_REG_NOT_BINARY;
    }
    // This warning is logged even when `warn` is 0. The stored length goes back through `*size`,
    // so the caller can call again with a buffer of that size.
    if (actual != expected) {
        KrWarn("KrLoadBinaryObject::Value in registry has wrong length. Got %d, expected %d", (int)actual,
               (int)expected);
        if (size) *size = actual;
        result = KR_REG_WRONG_LENGTH;
    }
    if (result == KR_REG_OK && expected > 0) {
        DWORD length = expected;
        // The length is tested again because the value may have changed since the first query.
        rc = RegQueryValueExA(key, valueName, nullptr, &type, static_cast<BYTE*>(buffer), &length);
        if (rc != ERROR_SUCCESS || length != expected) {
            if (warn)
                KrWarn("KrLoadBinaryObject::Unable to read value from registry (err:%d).\r\nKey:'%s'  Name:'%s' len:%d",
                       (int)rc, path.c_str(), valueName ? valueName : "", (int)expected);
            result = KR_REG_UNREADABLE;
        }
    }
    RegCloseKey(key);
    return result;
}
