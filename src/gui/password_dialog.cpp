/*
 * Asks for a password in a modal dialog, or takes a prepared answer in its place. Ask turns to
 * PasswordDialogAnswers::Take first and builds the dialog only when no answers object exists.
 * Those objects nest through g_answers and m_previous, so they must be destroyed in the reverse
 * order of their creation.
 */
#include "gui/password_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vel::gui {
namespace {

PasswordDialogAnswers* g_answers = nullptr;

} // namespace

PasswordDialog::PasswordDialog(const QString& reason, QWidget* parent)
    : QDialog(parent), m_reasonLabel(new QLabel(reason, this)), m_passwordEdit(new QLineEdit(this))
{
    setObjectName(QStringLiteral("PasswordDialog"));
    setWindowTitle(QStringLiteral("Пароль ВЕЛ"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    m_reasonLabel->setObjectName(QStringLiteral("ReasonLabel"));
    // A hidden label takes no room in the layout, so without a reason the dialog starts at the
    // entry's caption.
    m_reasonLabel->setVisible(!reason.isEmpty());

    auto* passwordLabel = new QLabel(QStringLiteral("Пароль устройства:"), this);
    passwordLabel->setObjectName(QStringLiteral("PasswordLabel"));
    passwordLabel->setBuddy(m_passwordEdit);

    m_passwordEdit->setObjectName(QStringLiteral("PasswordEdit"));
    m_passwordEdit->setEchoMode(QLineEdit::Password);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("PasswordButtons"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // An empty entry is never a password; OK on it would only wipe the one in use.
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    // Set by hand because the entry starts empty and textChanged comes only with a change. Spaces
    // alone count as text and enable OK.
    ok->setEnabled(false);
    connect(m_passwordEdit, &QLineEdit::textChanged, ok,
            [ok](const QString& text) { ok->setEnabled(!text.isEmpty()); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_reasonLabel);
    layout->addWidget(passwordLabel);
    layout->addWidget(m_passwordEdit);
    layout->addWidget(buttons);
    // Keeps the dialog at its layout's size hint, so the operator cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString PasswordDialog::Password() const
{
    return m_passwordEdit->text();
}

std::optional<QString> PasswordDialog::Ask(QWidget* parent, const QString& reason)
{
    // Take's result says whether an answers object exists, not whether there is a password: an
    // empty answer is returned as it is and reads as a cancel.
    if (PasswordDialogAnswers::Answer answer; PasswordDialogAnswers::Take(reason, answer))
        return answer;
    PasswordDialog dialog(reason, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Password();
}

PasswordDialogAnswers::PasswordDialogAnswers() : m_previous(g_answers)
{
    g_answers = this;
}

PasswordDialogAnswers::~PasswordDialogAnswers()
{
    g_answers = m_previous;
}

bool PasswordDialogAnswers::Take(const QString& reason, Answer& answer)
{
    if (g_answers == nullptr)
        return false;
    g_answers->m_reasons.append(reason);
    // Cleared first, so an empty queue gives a cancel whatever the caller's variable held.
    answer.reset();
    if (!g_answers->next.empty()) {
        answer = std::move(g_answers->next.front());
        g_answers->next.pop_front();
    }
    return true;
}

} // namespace vel::gui
