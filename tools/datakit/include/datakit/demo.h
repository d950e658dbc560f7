// The demo install that `make demo` plays: every file the game asks for, in the project's own
// placeholder art and words, and DIR/registry.ini whose install paths point at DIR.
#pragma once
#include <string>

namespace dk {

// Why the demo data set will not be written into dir, or "": one of the folders the kit makes there
// is a file of the user's (the kit would stop half-way, at the first file it writes into it).
std::string DemoRefusal(const std::string& dir);

// Writes the whole demo data set into dir; false with a message on stderr when a file fails.
bool WriteDemo(const std::string& dir);

}  // namespace dk
