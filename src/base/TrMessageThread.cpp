/*
 * Runs functions from worker threads on JUCE's message thread and blocks each worker until its
 * function has run. call puts a shared Waiting record in a mutex-guarded queue and posts
 * runQueued. runQueued, or serve while the message thread is itself waiting, drains the whole
 * queue, so later posts may find it already empty.
 */
#include "TrMessageThread.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>

namespace
{
struct Waiting
{
    std::function<void()> fn;
    juce::WaitableEvent done;
};

std::mutex queueMutex;
std::deque<std::shared_ptr<Waiting>> queue;

void runQueued()
{
    for (;;)
    {
        std::shared_ptr<Waiting> next;
        {
            const std::lock_guard<std::mutex> hold (queueMutex);
            if (queue.empty())
                return;
            next = queue.front();
            queue.pop_front();
        }
        // fn runs outside the lock, so other threads can queue meanwhile. The local shared_ptr
        // keeps the record alive through signal.
        next->fn();
        next->done.signal();
    }
}
}

bool TrMessageThread::call (const std::function<void()>& fn)
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr)
        return false;
    if (mm->isThisTheMessageThread())
    {
        fn();
        return true;
    }

    // fn may refer to this thread's locals: it runs before this call returns, or never.
    auto waiting = std::make_shared<Waiting>();
    waiting->fn = fn;
    {
        const std::lock_guard<std::mutex> hold (queueMutex);
        queue.push_back (waiting);
    }
    // If the post fails and the record is still queued, no one will run it, so call returns false.
    // If the record is gone, runQueued already took it, so the caller must wait.
    if (! juce::MessageManager::callAsync (runQueued))
    {
        const std::lock_guard<std::mutex> hold (queueMutex);
        if (const auto it = std::find (queue.begin(), queue.end(), waiting); it != queue.end())
        {
            queue.erase (it);
            return false;
        }
    }
    waiting->done.wait();
    return true;
}

void TrMessageThread::serve()
{
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating(); mm != nullptr && mm->isThisTheMessageThread())
        runQueued();
}
