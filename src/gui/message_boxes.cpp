/*
 * Shows the operator a modal information or error box, or records its text when a recorder exists.
 * ShowMessage and ShowError first offer the text to Record, and a box is built and run only when
 * Record returns false. Recorders nest: each keeps the one it replaced and puts it back on
 * destruction, so they must end in the reverse order of their creation.
 */
#include "gui/message_boxes.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

namespace vel::gui {
namespace {

// Room beside the title for the title bar's icon and close box.
constexpr int kTitleBarRoom = 96;

// The recorder created last, not owned here; null means that boxes really appear on screen.
MessageBoxRecorder* g_recorder = nullptr;

void ShowBox(QWidget* parent, QMessageBox::Icon icon, const QString& text)
{
    const std::unique_ptr<QMessageBox> box = MakeMessageBox(parent, icon, text);
    box->exec();
}

} // namespace

std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* parent, QMessageBox::Icon icon,
                                            const QString& text)
{
    const QString title = QCoreApplication::applicationName();
    auto box = std::make_unique<QMessageBox>(icon, title, text, QMessageBox::Ok, parent);
    // A short text would give a box too narrow for its title, which the title bar then cuts.
    const QFontMetrics titleFont(QFontDatabase::systemFont(QFontDatabase::TitleFont));
    // The spacer goes into a new last row across all columns and has no height, so it only widens
    // the box: a title 150 pixels wide asks for 246.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
        grid->addItem(new QSpacerItem(titleFont.horizontalAdvance(title) + kTitleBarRoom, 0),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    return box;
}

MessageBoxRecorder::MessageBoxRecorder() : m_previous(g_recorder)
{
    g_recorder = this;
}

MessageBoxRecorder::~MessageBoxRecorder()
{
    g_recorder = m_previous;
}

QStringList MessageBoxRecorder::Texts() const
{
    QStringList texts;
    for (const ShownMessage& message : m_shown)
        texts.append(message.text);
    return texts;
}

bool MessageBoxRecorder::Record(MessageKind kind, const QString& text)
{
    if (g_recorder == nullptr)
        return false;
    // onShown gets this local copy, not the list's element, so a handler may call Clear or cause
    // another box without invalidating its argument.
    const ShownMessage message{kind, text};
    g_recorder->m_shown.append(message);
    if (g_recorder->onShown)
        g_recorder->onShown(message);
    return true;
}

void ShowMessage(QWidget* parent, const QString& text)
{
    if (!MessageBoxRecorder::Record(MessageKind::Message, text))
        ShowBox(parent, QMessageBox::Information, text);
}

void ShowError(QWidget* parent, const QString& text)
{
    if (!MessageBoxRecorder::Record(MessageKind::Error, text))
        ShowBox(parent, QMessageBox::Critical, text);
}

} // namespace vel::gui
