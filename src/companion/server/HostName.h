#pragma once

#include <filesystem>
#include <string>

namespace ravu {

// The name this computer shows on the network: the pretty host name the user gave it
// (PRETTY_HOSTNAME in `machineInfo`, where hostnamed keeps it), else the kernel's host name.
// The DNS-SD advertisement, the greeting answer and the pairing payload all use it. Always
// well-formed UTF-8: a pretty name that is not is read as Latin-1.
std::string hostDisplayName(const std::filesystem::path& machineInfo = "/etc/machine-info");

// The kernel's host name, empty when there is none; ill-formed UTF-8 is repaired.
std::string kernelHostName();

}  // namespace ravu
