#pragma once

#include <QFuture>
#include <QPromise>
#include <memory>
#include <type_traits>
#include <utility>

#include "core/support/SerialQueue.h"

namespace ravu {

// Runs `job` on `queue` and hands its result back as a future, so that a main-thread coroutine
// awaits it without blocking; the coroutine resumes on its own thread. The queue must run every
// job it accepts before it ends (SerialQueue::stop does), so no future is left unfinished.
template <class Job>
QFuture<std::invoke_result_t<Job&>> runOnQueue(SerialQueue& queue, Job job) {
    using Result = std::invoke_result_t<Job&>;
    auto promise = std::make_shared<QPromise<Result>>();
    promise->start();
    QFuture<Result> future = promise->future();
    queue.post([promise, job = std::move(job)]() mutable {
        promise->addResult(job());
        promise->finish();
    });
    return future;
}

}  // namespace ravu
