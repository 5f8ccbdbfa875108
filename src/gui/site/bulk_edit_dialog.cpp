/*
 * Builds a form with a check box and an editor for each field the caller names, and gives the
 * ticked rows back as field and value pairs. Edits to the rows lead to Recheck, which passes the
 * ticked values to the caller's check, marks the refused editor and decides whether OK is enabled.
 * Values travel as text whose form depends on the editor's class, so a new class in MakeEditor
 * also needs its place in ValueOf, SetValue and the constructor's signal connections.
 */
#include "gui/site/bulk_edit_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <string_view>
#include <utility>

#include "core/parameter_catalogue.h"
#include "gui/device_name_text.h"
#include "gui/field_caption.h"

namespace vel::gui {
namespace {

// The main window's colour of a value that cannot be written.
const QColor kInvalidColour(255, 204, 204);
constexpr int kVolumeMax = 100;

// The position of an item is the value that ValueOf gives for it, so the order of items carries
// meaning and must not be changed for looks.
QComboBox* ListEditor(const std::vector<QString>& items, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    for (const QString& item : items)
        box->addItem(item);
    return box;
}

// The size is passed along because a string_view need not end in a null character.
template <typename Items> std::vector<QString> Texts(const Items& items)
{
    std::vector<QString> texts;
    for (const std::string_view item : items)
        texts.push_back(QString::fromUtf8(item.data(), static_cast<qsizetype>(item.size())));
    return texts;
}

std::vector<QString> BitrateTexts()
{
    std::vector<QString> texts;
    for (const core::catalogue::BitrateEntry& entry : core::catalogue::kBitrates)
        texts.push_back(
            QString::fromUtf8(entry.label.data(), static_cast<qsizetype>(entry.label.size())));
    return texts;
}

void MarkRefused(QWidget* editor, bool refused)
{
    // An empty palette drops the editor's own colours, so it takes the inherited ones again.
    if (!refused) {
        editor->setPalette(QPalette());
        return;
    }
    QPalette palette = editor->palette();
    palette.setColor(QPalette::Base, kInvalidColour);
    editor->setPalette(palette);
}

} // namespace

BulkEditDialog::BulkEditDialog(const std::vector<std::string>& fields,
                               const std::map<std::string, QString>& lockedFields, Check check,
                               QWidget* parent)
    : QDialog(parent), m_check(std::move(check))
{
    setWindowTitle(QStringLiteral("Изменить выбранные блоки"));
    auto* layout = new QVBoxLayout(this);
    auto* intro =
        new QLabel(QStringLiteral("Отмеченные поля получат эти значения во всех выбранных блоках. "
                                  "Блоки, где всё уже так, не записываются."),
                   this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* form = new QFormLayout;
    for (const std::string& field : fields) {
        auto* change = new QCheckBox(FieldCaption(field), this);
        // The editor bears the plain field name and its check box the same name with a suffix:
        // VolumeEdit and VolumeEditChange.
        change->setObjectName(QString::fromStdString(field) + QStringLiteral("Change"));
        QWidget* editor = MakeEditor(field, this);
        editor->setObjectName(QString::fromStdString(field));
        editor->setEnabled(false);
        // The operator cannot tick a locked row, so its editor stays disabled too; both show the
        // caller's text as their tool tip.
        if (const auto locked = lockedFields.find(field); locked != lockedFields.end()) {
            change->setEnabled(false);
            change->setToolTip(locked->second);
            editor->setToolTip(locked->second);
        }
        // An editor accepts input only while its box is ticked. Ticking alone already adds the
        // editor's present value to the edits, hence the Recheck on the next connection.
        connect(change, &QCheckBox::toggled, editor, &QWidget::setEnabled);
        connect(change, &QCheckBox::toggled, this, &BulkEditDialog::Recheck);
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            connect(line, &QLineEdit::textChanged, this, &BulkEditDialog::Recheck);
        else if (auto* list = qobject_cast<QComboBox*>(editor))
            connect(list, &QComboBox::currentIndexChanged, this, &BulkEditDialog::Recheck);
        else if (auto* number = qobject_cast<QSpinBox*>(editor))
            connect(number, &QSpinBox::valueChanged, this, &BulkEditDialog::Recheck);
        form->addRow(change, editor);
        m_rows.push_back({field, change, editor});
    }
    layout->addLayout(form);

    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("ProblemLabel"));
    m_problem->setWordWrap(true);
    m_problem->setStyleSheet(QStringLiteral("color: #c00000"));
    layout->addWidget(m_problem);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Записать"));
    m_buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(m_buttons);
    // Sets the starting state: nothing is ticked, so OK is disabled. It must come after m_problem
    // and m_buttons are created, since Recheck uses both.
    Recheck();
}

QWidget* BulkEditDialog::MakeEditor(const std::string& field, QWidget* parent)
{
    using namespace core::catalogue;
    if (field == "StreamTypeEdit")
        return ListEditor(Texts(kStreamTypes), parent);
    if (field == "StreamConnTypeGLEdit")
        return ListEditor(Texts(kConnectionTypes), parent);
    if (field == "StreamBitrateGLEdit")
        return ListEditor(BitrateTexts(), parent);
    // The order matters here: the first item gives "0" and the second, the static address, gives
    // "1".
    if (field == "IsIpAddressStatic")
        return ListEditor({QStringLiteral("Получать адрес автоматически"),
                           QStringLiteral("Использовать следующий IP-адрес")},
                          parent);
    if (field == "VolumeEdit") {
        auto* volume = new QSpinBox(parent);
        // The spin box holds values to this range, so SetValue with "150" leaves 100 in it.
        volume->setRange(0, kVolumeMax);
        return volume;
    }
    return new QLineEdit(parent);
}

// Gives a list's index, not its label: the third bitrate yields "2" whatever its text says. The
// last line relies on MakeEditor making nothing but lists, spin boxes and line edits.
std::string BulkEditDialog::ValueOf(const QWidget* editor)
{
    if (const auto* list = qobject_cast<const QComboBox*>(editor))
        return std::to_string(list->currentIndex());
    if (const auto* number = qobject_cast<const QSpinBox*>(editor))
        return std::to_string(number->value());
    return qobject_cast<const QLineEdit*>(editor)->text().toStdString();
}

// The pairs keep the order of the fields given to the constructor, and rows that are not ticked
// are left out.
std::vector<FieldValue> BulkEditDialog::Edits() const
{
    std::vector<FieldValue> edits;
    for (const Row& row : m_rows) {
        if (row.change->isChecked())
            edits.push_back({row.field, ValueOf(row.editor)});
    }
    return edits;
}

// Ticks the row and fills its editor; a field without a row is ignored. For lists and numbers the
// value is the same text ValueOf gives, so "1" selects the second item.
void BulkEditDialog::SetValue(const std::string& field, const std::string& value)
{
    const auto row = std::ranges::find(m_rows, field, &Row::field);
    if (row == m_rows.end())
        return;
    // Ticking a row that was not ticked runs Recheck with the old value; setting a different value
    // then runs it again, so the final state matches the new one.
    row->change->setChecked(true);
    if (auto* list = qobject_cast<QComboBox*>(row->editor))
        list->setCurrentIndex(QString::fromStdString(value).toInt());
    else if (auto* number = qobject_cast<QSpinBox*>(row->editor))
        number->setValue(QString::fromStdString(value).toInt());
    else
        qobject_cast<QLineEdit*>(row->editor)->setText(DeviceNameText(value));
}

void BulkEditDialog::Recheck()
{
    const std::vector<FieldValue> edits = Edits();
    // With nothing ticked the check is not called: no problem is shown, yet OK stays disabled.
    const std::optional<BulkEditRefusal> refusal = edits.empty() ? std::nullopt : m_check(edits);
    // Goes through all rows, not just the refused one, so the mark of an earlier refusal is
    // cleared once the check refuses another field or none.
    for (const Row& row : m_rows)
        MarkRefused(row.editor, refusal && refusal->field == row.field);
    m_problem->setText(refusal ? refusal->text : QString());
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(!edits.empty() && !refusal);
}

} // namespace vel::gui
