#pragma once

#include <future>

namespace ravu {

// Runs `task` on `queue` after everything posted before it and returns when it is done. On the
// queue's own thread it runs at once, so a task may call it without deadlock.
template <class Queue, class Task>
void runOnQueueAndWait(Queue& queue, const Task& task) {
    if (queue.isCurrent()) {
        task();
        return;
    }
    std::promise<void> done;
    queue.post([&] {
        task();
        done.set_value();
    });
    done.get_future().wait();
}

}  // namespace ravu
