#include "gui/message_boxes.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace vel {
namespace {

MessageBoxRecorder* g_recorder = nullptr;

void ShowBox(QWidget* parent, QMessageBox::Icon icon, const QString& text)
{
    QMessageBox box(icon, QCoreApplication::applicationName(), text, QMessageBox::Ok, parent);
    box.exec();
}

} // namespace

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

} // namespace vel
