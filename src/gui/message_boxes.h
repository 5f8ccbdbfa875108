#pragma once

#include <functional>
#include <memory>

#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>

class QWidget;

namespace vel::gui {

enum class MessageKind {
    Message, // a fixed text for the operator
    Error,   // the text of an error that stopped an action
};

// Modal boxes titled with the application's name; each returns once the operator has
// closed it. GUI thread only.
void ShowMessage(QWidget* parent, const QString& text);
void ShowError(QWidget* parent, const QString& text);

// The box ShowMessage and ShowError show, at least as wide as its title needs.
[[nodiscard]] std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* parent, QMessageBox::Icon icon,
                                                          const QString& text);

struct ShownMessage {
    MessageKind kind = MessageKind::Message;
    QString text;
};

// Lets tests see the boxes instead of waiting on them. While a recorder exists, each box is
// recorded and onShown (when set) runs where the operator would read and close it.
class MessageBoxRecorder {
public:
    MessageBoxRecorder();
    ~MessageBoxRecorder();
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    [[nodiscard]] const QList<ShownMessage>& Shown() const { return m_shown; }
    [[nodiscard]] QStringList Texts() const;
    void Clear() { m_shown.clear(); }

    std::function<void(const ShownMessage&)> onShown;

private:
    friend void ShowMessage(QWidget*, const QString&);
    friend void ShowError(QWidget*, const QString&);
    // True when a recorder took the box.
    static bool Record(MessageKind kind, const QString& text);

    MessageBoxRecorder* m_previous;
    QList<ShownMessage> m_shown;
};

} // namespace vel::gui
