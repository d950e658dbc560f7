// Fresh demo installs for tests, each the same files the data kit writes (ghoulden-datakit DIR),
// made by copying one pristine install of this build folder and writing the copy's own registry.
#pragma once
#include <string>

namespace tooltest {

// The pristine install, written first when it is missing or older than this program (a program
// built after it may hold another data kit). Read it, never write into it. Empty on failure.
std::string PristineDemoInstall();

// A demo install in dir (created when missing): the pristine install's files and a registry whose
// install paths name dir. False on failure, with the reason on stderr.
bool WriteDemoInstall(const std::string& dir);

}  // namespace tooltest
