/*
 * Hands steps from worker threads to the GUI thread and makes the worker wait. Under m_mutex each
 * step goes from Queued to Running to Done, and Close() turns away those still Queued.
 */
#include "workers/form_link.h"

namespace vel::workers {

std::shared_ptr<FormLink> FormLink::Create(Post post)
{
    return std::shared_ptr<FormLink>(new FormLink(std::move(post)));
}

bool FormLink::CallOnGui(std::function<void()> step)
{
    // Shared with the posted closure, which may still sit in the queue after Close() has let this
    // call return.
    auto state = std::make_shared<CallState>(CallState::Queued);
    std::unique_lock lock(m_mutex);
    if (!m_open)
        return false;
    // Posted under the mutex: Close() cannot run in between, so the window is still there.
    m_post([self = shared_from_this(), state, step = std::move(step)] {
        self->RunQueued(*state, step);
    });
    // Waiting frees the mutex that RunQueued needs. A Running step is waited for even after
    // Close(), as it may use the caller's locals.
    m_changed.wait(lock, [&] {
        return *state == CallState::Done || (!m_open && *state == CallState::Queued);
    });
    return *state == CallState::Done;
}

void FormLink::RunQueued(CallState& state, const std::function<void()>& step)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_open)
            return;
        state = CallState::Running;
    }
    // The destructor marks the step Done even if it throws, so the worker is not left waiting.
    struct MarkDone {
        FormLink& link;
        CallState& state;
        ~MarkDone()
        {
            {
                std::lock_guard lock(link.m_mutex);
                state = CallState::Done;
            }
            link.m_changed.notify_all();
        }
    } markDone{*this, state};
    step();
}

void FormLink::Close()
{
    {
        std::lock_guard lock(m_mutex);
        m_open = false;
    }
    m_changed.notify_all();
}

} // namespace vel::workers
