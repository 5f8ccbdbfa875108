#include "gui/main_form_fixture.h"

// Apart from the fixture: the simulated units are started as child processes the POSIX way,
// so the Windows build of the window tests has no units.
namespace vel::test {

QList<QByteArray> Posts(const SimulatedUnit& unit)
{
    QList<QByteArray> posts;
    for (const std::string& body : unit.Posts())
        posts.append(QByteArray::fromStdString(body));
    return posts;
}

} // namespace vel::test
