// The texts of the library's public error codes, kept as a table of string resources.
#pragma once

// The text of an error code, or null when the code has none. A code is looked up by its 16-bit
// resource number, the key of a string table (-1 is 65535).
const char* KrErrorTextFor(int code);
