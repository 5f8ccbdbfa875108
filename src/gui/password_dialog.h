#pragma once

#include <deque>
#include <optional>

#include <QDialog>
#include <QString>
#include <QStringList>

class QLabel;
class QLineEdit;

namespace vel::gui {

// Asks the operator for the device password: a masked entry with OK and cancel, and an
// optional line above it saying why it is asked.
class PasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit PasswordDialog(const QString& reason, QWidget* parent = nullptr);

    [[nodiscard]] QString Password() const;

    // Shows the dialog modally; the typed password, or nothing when cancelled.
    [[nodiscard]] static std::optional<QString> Ask(QWidget* parent, const QString& reason);

private:
    QLabel* m_reasonLabel;
    QLineEdit* m_passwordEdit;
};

// Lets tests answer the dialog instead of waiting on it. While an object of this class exists,
// Ask records its reason and takes the next queued answer; a queued nothing, or an empty
// queue, is a cancel.
class PasswordDialogAnswers {
public:
    PasswordDialogAnswers();
    ~PasswordDialogAnswers();
    PasswordDialogAnswers(const PasswordDialogAnswers&) = delete;
    PasswordDialogAnswers& operator=(const PasswordDialogAnswers&) = delete;

    [[nodiscard]] const QStringList& Reasons() const { return m_reasons; }

    // A password, or nothing for a cancel.
    using Answer = std::optional<QString>;
    std::deque<Answer> next;

private:
    friend class PasswordDialog;
    // Fills answer for one Ask and gives true, or gives false when no object of this class
    // exists (the operator answers then).
    static bool Take(const QString& reason, Answer& answer);

    PasswordDialogAnswers* m_previous;
    QStringList m_reasons;
};

} // namespace vel::gui
