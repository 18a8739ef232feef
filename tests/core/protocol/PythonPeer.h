#pragma once

// Runs tests/fixtures/protocol/ravu_peer.py, an independent Python implementation of the wire
// formats, with one input per line on its stdin and one answer per line on its stdout. Arguments
// must be plain words (hex, commands). Python starts slowly: batch inputs into one run.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/support/AtomicFile.h"
#include "testing/TemporaryFolder.h"

namespace ravu::testing {

struct PeerResult {
    int exitCode = -1;
    std::string output;
};

inline PeerResult runPythonPeer(const std::vector<std::string>& arguments, const std::vector<std::string>& inputs) {
    const TemporaryFolder folder;
    const std::string inPath = (folder / "in").string();
    const std::string outPath = (folder / "out").string();
    {
        std::ofstream in(inPath, std::ios::binary);
        for (const auto& input : inputs) in << input << '\n';
    }

    std::string command = "python3 '" RAVU_TEST_FIXTURES "/protocol/ravu_peer.py'";
    for (const auto& argument : arguments) command += " " + argument;
    command += " < '" + inPath + "' > '" + outPath + "'";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readWholeFile(outPath).value_or("")};
}

// The peer's answers, one per input; a failure of the peer fails the test.
inline std::vector<std::string> pythonPeer(const std::vector<std::string>& arguments,
                                           const std::vector<std::string>& inputs) {
    const PeerResult result = runPythonPeer(arguments, inputs);
    EXPECT_EQ(result.exitCode, 0) << arguments.front();
    std::vector<std::string> answers;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);) answers.push_back(line);
    EXPECT_EQ(answers.size(), inputs.size()) << arguments.front();
    answers.resize(inputs.size());
    return answers;
}

inline std::string pythonPeer(const std::vector<std::string>& arguments, const std::string& input) {
    return pythonPeer(arguments, std::vector<std::string>{input}).front();
}

}  // namespace ravu::testing
