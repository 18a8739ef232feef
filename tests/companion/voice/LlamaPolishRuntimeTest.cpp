/*
 * Queues four operations on one runtime and records, from their callbacks, what came back and on
 * which thread. The vectors need no lock: the callbacks append from the runtime's single thread,
 * and the test reads only after the runtime is destroyed.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "TinyModels.h"
#include "companion/voice/polish/LlamaPolishRuntime.h"

namespace ravu {
namespace {

TEST(LlamaPolishRuntime, RunsEveryOperationInOrderOnItsOwnThread) {
    const auto model = testing::polishModel({.reply = {"Done."}});
    std::vector<std::string> order;
    std::vector<std::thread::id> threads;
    {
        // The inner block ends the runtime's life before the checks, while the vectors its
        // callbacks refer to live on outside it.
        LlamaPolishRuntime runtime(2);
        // A request made before the load is answered through its callback like the others, with an
        // error, and does not wait for the model.
        runtime.polish("too early", {}, [&](const LlamaPolishOutcome& outcome) {
            order.push_back(std::get<LlamaRuntimeError>(outcome).message);
            threads.push_back(std::this_thread::get_id());
        });
        runtime.load(model.string(), [&](const std::optional<LlamaRuntimeError>& error) {
            order.push_back(error ? error->message : "loaded");
            threads.push_back(std::this_thread::get_id());
        });
        runtime.polish("done", {}, [&](const LlamaPolishOutcome& outcome) {
            order.push_back(std::get<std::string>(outcome));
            threads.push_back(std::this_thread::get_id());
        });
        runtime.releaseBackend([&] {
            order.push_back("released");
            threads.push_back(std::this_thread::get_id());
        });
        // Destruction waits for what was asked before it.
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Local LLM not loaded", "loaded", "Done.", "released"}));
    // Fatal, because front() below needs at least one element.
    ASSERT_EQ(threads.size(), 4u);
    for (const auto& thread : threads) {
        EXPECT_NE(thread, std::this_thread::get_id());
        EXPECT_EQ(thread, threads.front());
    }
}

}  // namespace
}  // namespace ravu
