#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

// What the main window shares with its worker threads. The workers hold it by shared
// pointer, so it outlives the window; the window closes it when it goes away.
namespace vel::workers {

class FormLink : public std::enable_shared_from_this<FormLink> {
public:
    // Queues a step for the GUI thread and returns at once.
    using Post = std::function<void(std::function<void()> step)>;

    [[nodiscard]] static std::shared_ptr<FormLink> Create(Post post);

    FormLink(const FormLink&) = delete;
    FormLink& operator=(const FormLink&) = delete;

    // Taken by a worker while it copies what the window shares with it. The GUI thread
    // never takes it.
    [[nodiscard]] std::mutex& FormLock() { return m_formLock; }

    // Worker side: runs step on the GUI thread and waits until it has run. Gives false,
    // without running the step, once the window has gone.
    bool CallOnGui(std::function<void()> step);

    // GUI thread, while the window is destroyed: steps not yet started never run, and
    // workers waiting for them go on at once.
    void Close();

private:
    explicit FormLink(Post post) : m_post(std::move(post)) {}

    enum class CallState { Queued, Running, Done };
    void RunQueued(CallState& state, const std::function<void()>& step);

    std::mutex m_formLock;
    std::mutex m_mutex; // guards m_open, the call states and m_post's target
    std::condition_variable m_changed;
    bool m_open = true;
    Post m_post;
};

} // namespace vel::workers
