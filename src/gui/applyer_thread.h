#pragma once

#include <memory>
#include <string>

namespace vel {

class TMainForm;
namespace workers {
class FormLink;
}

// The write worker of the main window: posts the window's pending apply list to the unit
// and hands the outcome back to the window.
class TApplyerThread {
public:
    TApplyerThread() = delete;

    // Starts the worker at once; it frees itself when it ends.
    static void Create(TMainForm& form, std::shared_ptr<workers::FormLink> link,
                       std::string devicePassword);
};

} // namespace vel
