#include "edited_list.h"

#include "core/address_rules.h"
#include "core/apply_list.h"
#include "core/integer_text.h"
#include "core/settings_fill.h"
#include "device/http_exchange.h"

namespace vel::site {

EditedList BuildEditedList(SettingsList source, TVelType kind,
                           const std::vector<MainUnit::FieldEdit>& edits,
                           const std::string& password)
{
    EditedList result;
    // The window would show these errors in its error box; nothing is written then.
    try {
        MainUnit::FillFields(source, result.fields);
        for (const MainUnit::FieldEdit& edit : edits)
            edit(result.fields);
        result.applyList = MainUnit::BuildApplyList(kind, result.fields, password);
    } catch (const AddressError& error) {
        result.failure = kResultFieldsError;
        result.error = error.what();
    } catch (const IntegerConversionError& error) {
        result.failure = kResultFieldsError;
        result.error = error.what();
    }
    return result;
}

int WriteApplyList(const std::string& address, const SettingsList& applyList,
                   const std::string& password)
{
    // The exchange's one write rule: a 401 answer is a refused password.
    return static_cast<int>(HTTPToolsUnit::PostSettings(address, applyList, password).code);
}

} // namespace vel::site
