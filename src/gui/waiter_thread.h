#pragma once

#include <memory>
#include <string>

namespace vel {

class TMainForm;
namespace workers {
class FormLink;
}

// The read-out worker of the main window: reads the unit whose address the window shows
// and hands the settings, or the failure, back to the window.
class TWaiterThread {
public:
    TWaiterThread() = delete;

    // Starts the worker at once; it frees itself when it ends.
    static void Create(TMainForm& form, std::shared_ptr<workers::FormLink> link,
                       std::string devicePassword);
};

} // namespace vel
