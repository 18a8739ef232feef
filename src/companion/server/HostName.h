#pragma once

#include <filesystem>
#include <string>

namespace ravu {

// The name this computer shows on the network: the pretty host name the user gave it
// (PRETTY_HOSTNAME in `machineInfo`, where hostnamed keeps it), else the kernel's host name.
// The DNS-SD advertisement, the greeting answer and the pairing payload all use it.
std::string hostDisplayName(const std::filesystem::path& machineInfo = "/etc/machine-info");

// The kernel's host name, empty when there is none.
std::string kernelHostName();

}  // namespace ravu
