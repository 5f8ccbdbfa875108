#include "edited_list.h"

#include "core/address_rules.h"
#include "core/apply_list.h"
#include "core/integer_text.h"
#include "core/settings_fill.h"
#include "core/write_checks.h"
#include "device/http_exchange.h"

namespace vel::site {

EditedList BuildEditedList(SettingsList source, TVelType kind,
                           const std::vector<MainUnit::FieldEdit>& edits,
                           const std::vector<std::string>& editedFields,
                           const std::string& password)
{
    EditedList result;
    // A write always carries the address, mask and gateway: built from settings that lack
    // one, it would set them to zeros and cut the unit off.
    if (const auto missing = MainUnit::FirstMissingNetworkOctet(source)) {
        result.failure = kResultFieldsError;
        result.error = "no value for " + *missing +
                       ": the unit's address, mask and gateway are not all known; nothing is "
                       "written";
        return result;
    }
    // The window would show these errors in its error box; nothing is written then.
    try {
        MainUnit::FillFields(source, result.fields);
        for (const MainUnit::FieldEdit& edit : edits)
            edit(result.fields);
        if (const auto refusal = MainUnit::CheckEditedFields(kind, result.fields, editedFields)) {
            result.failure = kResultEditRefused;
            result.error = refusal->field + ": " + refusal->reason + "; nothing is written";
            return result;
        }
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

WriteResult WriteApplyList(const std::string& address, const SettingsList& applyList,
                           const std::string& password)
{
    // The exchange's one write rule: a 401 answer is a refused password.
    const HTTPToolsUnit::WriteResult post =
        HTTPToolsUnit::PostSettings(address, applyList, password);
    return {static_cast<int>(post.code), post.httpStatus};
}

} // namespace vel::site
