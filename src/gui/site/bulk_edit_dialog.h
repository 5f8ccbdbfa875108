#pragma once

#include <QDialog>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QDialogButtonBox;

namespace vel::gui {

// A field and the value it gets, in the form FIELD=VALUE takes it.
struct FieldValue {
    std::string field;
    std::string value;
};

// Why a set of values cannot be written: the field to mark and the operator's message.
struct BulkEditRefusal {
    std::string field;
    QString text;
};

// The fields to change on every selected unit: each field with a box that says whether it
// changes. The values are checked on every change by the window's rules, run by the caller
// on each selected unit; a refused field is red and the dialog cannot be accepted.
class BulkEditDialog : public QDialog {
    Q_OBJECT

public:
    using Check = std::function<std::optional<BulkEditRefusal>(const std::vector<FieldValue>&)>;

    // fields: the ones every selected unit takes, in the window's order; lockedFields: shown
    // but not offered, with the reason in their tooltip.
    BulkEditDialog(const std::vector<std::string>& fields,
                   const std::map<std::string, QString>& lockedFields, Check check,
                   QWidget* parent = nullptr);

    // The fields ticked to change, with their values, in the window's order.
    [[nodiscard]] std::vector<FieldValue> Edits() const;
    // Ticks the field and gives it the value (as FIELD=VALUE has it), as the operator would.
    void SetValue(const std::string& field, const std::string& value);

private:
    struct Row {
        std::string field;
        QCheckBox* change = nullptr;
        QWidget* editor = nullptr;
    };

    [[nodiscard]] static QWidget* MakeEditor(const std::string& field, QWidget* parent);
    [[nodiscard]] static std::string ValueOf(const QWidget* editor);
    void Recheck();

    std::vector<Row> m_rows;
    Check m_check;
    QLabel* m_problem = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
};

} // namespace vel::gui
